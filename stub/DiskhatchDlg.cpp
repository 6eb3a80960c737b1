// SPDX-License-Identifier: MIT
#include "DiskhatchDlg.h"

#include <cstdio>
#include <cstdlib>

#include "DiskhatchMessages.h"
#include "FileNames.h"
#include "JobMessages.h"
#include "MessageBoxSink.h"
#include "Jobs.h"
#include "Messages.h"
#include "OwnTrailer.h"
#include "WinApp.h"
#include "DiskhatchIds.h"

namespace dw {

namespace {

// The write job alone: the stub carries no other.
JobOutcome RunWriteJob(JobKind, JobEnvironment& environment, JobEvents& events, const JobDescription& job) {
  CWriteFloppyJob write(environment, events, job);
  return write.Run();
}

// diskhatch's progress window (129) and its strings.
const JobTexts kHatchJobTexts = {
    0,
    IDS_HATCH_WRITING_FLOPPY,
    IDS_HATCH_AMOUNT_AND_RATE,
    {IDD_HATCH_PROGRESS, IDC_HATCH_PROGRESS_BAR, IDC_HATCH_STATUS, IDC_HATCH_AMOUNT, nullptr,
     IDS_HATCH_VERIFYING_FLOPPY, false, 0, IDS_HATCH_AMOUNT_VERIFIED},
};

}  // namespace

// The drive's device, remembering the code of a failed sector write for
// IDS_HATCH_WRITE_SECTOR_CHECK (the job's own text of that failure is diskwright's).
class CDiskhatchDlg::RecordingDevice : public FloppyDevice {
 public:
  RecordingDevice(std::unique_ptr<FloppyDevice> device, uint32_t* lastWriteError)
      : device_(std::move(device)), lastWriteError_(lastWriteError) {}
  int Open(DeviceAccess access, DeviceError* error) override { return device_->Open(access, error); }
  int QuerySectorsPerTrack(int* sectorsPerTrack) override { return device_->QuerySectorsPerTrack(sectorsPerTrack); }
  int ReadChunk(uint64_t position, void* buffer, uint32_t bytes, DeviceError* error) override {
    return device_->ReadChunk(position, buffer, bytes, error);
  }
  int WriteChunk(uint64_t position, const void* buffer, uint32_t bytes, DeviceError* error) override {
    const int result = device_->WriteChunk(position, buffer, bytes, error);
    if (result != 0) *lastWriteError_ = error->code;
    return result;
  }
  void Close() override { device_->Close(); }

 private:
  std::unique_ptr<FloppyDevice> device_;
  uint32_t* lastWriteError_;
};

CDiskhatchDlg::CDiskhatchDlg(const std::vector<std::string>& args, const OwnFile& image)
    : CMyDialog(IDD_CREATE_FLOPPY, nullptr),
      args_(args),
      image_(image),
      imagePath_(image.AnsiPath()),
      runner_(*this, *this, RunWriteJob, kHatchJobTexts),
      instanceChecker_("XR_Instance_Checker_Mutex") {}


CDiskhatchDlg::~CDiskhatchDlg() = default;

BOOL CDiskhatchDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (CWinApp* app = AfxGetApp()) app->SetMainWindow(m_hWnd);
  runner_.SetWindow(m_hWnd);
  instanceChecker_.PublishInstance();

  targetDrive_ = "A:";
  icon_ = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
  Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));

  for (size_t i = 1; i < args_.size(); ++i)
    if (_stricmp(args_[i].c_str(), "/b") == 0) targetDrive_ = "B:";

  // A self-extracting image is never written from a floppy.
  if (IsFloppyPath(imagePath_)) {
    ShowMessageBox(HatchMessageText(IDS_HATCH_IMAGE_ON_FLOPPY), MsgIcon::Stop, MsgButtons::Ok);
    EndProcess(-1);
    return TRUE;
  }

  FILE* own = image_.Open();
  const OwnTrailer trailer = ReadOwnTrailer(own);
  if (own) std::fclose(own);
  description_ = trailer.description;
  trailerSectorsPerTrack_ = trailer.sectorsPerTrack;
  if (!description_.empty()) {
    SetItemText(IDC_DESCRIPTION, description_);
    ShowWindow(GetDlgItem(IDC_DESCRIPTION), SW_SHOW);
  }
  // The focus on the button, not on the (selected) description text.
  SetFocus(GetDlgItem(IDC_CREATE_FLOPPY));
  return FALSE;
}

bool CDiskhatchDlg::OnCommand(WORD id, WORD code, HWND control) {
  switch (id) {
    case IDC_CREATE_FLOPPY:
    case IDOK:
      OnCreateFloppy();
      return true;
    default:
      return CMyDialog::OnCommand(id, code, control);
  }
}

void CDiskhatchDlg::OnCreateFloppy() {
  if (ShowMessageBox(HatchMessageText(IDS_HATCH_CONFIRM_OVERWRITE_DISK), MsgIcon::Question, MsgButtons::YesNo) !=
      MsgAnswer::Yes)
    return;

  const INT_PTR result = runner_.Run(JobKind::Write, DescribeJob());
  // A cancel during the verify leaves the disk written whole: said so.
  if (result == kProgressCancelled)
    ShowMessageBox(HatchMessageText(runner_.Transfer().written ? IDS_HATCH_WRITTEN_NOT_VERIFIED : IDS_HATCH_CANCELLED),
                   MsgIcon::Exclamation, MsgButtons::Ok);
  else if (result != -1)
    ReportOutcome(runner_.Outcome());
  // The cancelled job's worker stops before the program ends.
  runner_.WaitForWorker();
  // One run writes at most one floppy.
  EndDialog(0);
}

// The image behind the program, always compressed, onto the target drive,
// checked against the trailer's sectors per track, and always verified.
JobDescription CDiskhatchDlg::DescribeJob() const {
  JobDescription job;
  job.drive = targetDrive_;
  job.imagePath = imagePath_;
  job.compressed = true;
  job.imageSectorsPerTrack = trailerSectorsPerTrack_;
  job.verify = true;
  return job;
}

// IDS_HATCH_DONE when the job is done; a refusal or a failure has shown its
// message from the job.
void CDiskhatchDlg::ReportOutcome(JobOutcome outcome) {
  if (outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithLosses)
    ShowMessageBox(HatchMessageText(IDS_HATCH_DONE), MsgIcon::Information, MsgButtons::Ok);
}

MsgAnswer CDiskhatchDlg::Show(const Message& message) {
  JobMessageContext context;
  context.drive = targetDrive_;
  context.imagePath = imagePath_;
  context.lastWriteError = lastWriteError_;
  return runner_.ShowBox(HatchMessageForJob(message, context).text, message.icon, message.buttons);
}

std::unique_ptr<FloppyDevice> CDiskhatchDlg::CreateDevice(const std::string& drive) {
  return std::make_unique<RecordingDevice>(CreateDriveDevice(drive), &lastWriteError_);
}

std::unique_ptr<FloppyDevice> CDiskhatchDlg::CreateDriveDevice(const std::string& drive) {
  return CreateFloppyDevice(drive);
}

void CDiskhatchDlg::EndProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

MsgAnswer CDiskhatchDlg::ShowMessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  return dw::ShowMessageBox(text, icon, buttons);
}

}  // namespace dw
