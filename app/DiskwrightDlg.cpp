// SPDX-License-Identifier: MIT
#include "DiskwrightDlg.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "AboutDlg.h"
#include "BatchRun.h"
#include "CommandLine.h"
#include "CommunicatorDlg.h"
#include "FeedbackDlg.h"
#include "UpdateCheckDlg.h"
#include "DescriptionTrailer.h"
#include "FileNames.h"
#include "ImageFileDialogs.h"
#include "ImageNameChecks.h"
#include "Messages.h"
#include "Jobs.h"
#include "ExitCodes.h"
#include "MessageBoxSink.h"
#include "ProgramVersion.h"
#include "Registry.h"
#include "SettingsOne.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "StartChecks.h"
#include "WinApp.h"
#include "resource.h"

namespace dw {

namespace {

constexpr const char* kDescriptionPlaceholder = "Enter description here";
constexpr COLORREF kTransparentColour = RGB(255, 255, 255);
constexpr int kReadBitmapX = 32, kReadBitmapY = 33;
constexpr int kWriteBitmapX = 32, kWriteBitmapY = 157;
constexpr UINT kDroppedNameSize = 260;

// The online dialogs ask the Settings key's "Server" value for every request.
OnlineSetup DiskwrightOnlineSetup() { return {ReadServerSetting, kProgramVersion}; }

void ShowItem(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }
void EnableItem(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

// `text` with a line break put into each word (a run without spaces, such
// as a long path) that is too wide for a box on the screen, after a
// backslash where the part allows: a message box is as wide as its widest
// word, and a name of 255 characters would run off the screen.
std::string BreakWideWords(const std::string& text) {
  const int limit = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
  HDC dc = GetDC(nullptr);
  // The system's dialog font, which message boxes use too.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  std::string out;
  size_t piece = 0;  // where in `out` the current word's part on its line begins
  for (char c : text) {
    out += c;
    if (c == ' ' || c == '\n') {
      piece = out.size();
      continue;
    }
    SIZE size;
    if (!GetTextExtentPoint32A(dc, out.data() + piece, static_cast<int>(out.size() - piece), &size) ||
        size.cx <= limit)
      continue;
    size_t cut = out.find_last_of('\\', out.size() - 2);
    cut = cut != std::string::npos && cut >= piece ? cut + 1 : out.size() - 1;
    out.insert(cut, 1, '\n');
    piece = cut + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return out;
}

}  // namespace

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  BITMAP info;
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return;
  const int w = info.bmWidth, h = info.bmHeight;
  HDC imageDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HDC copyDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP copy = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldImage = SelectObject(imageDc, bitmap);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  HGDIOBJ oldCopy = SelectObject(copyDc, copy);
  // Mask: 1 where the bitmap is white (the background colour of the source).
  SetBkColor(imageDc, kTransparentColour);
  BitBlt(maskDc, 0, 0, w, h, imageDc, 0, 0, SRCCOPY);
  // The bitmap with its white made black, so that ORing leaves the screen there.
  BitBlt(copyDc, 0, 0, w, h, imageDc, 0, 0, SRCCOPY);
  SetBkColor(copyDc, RGB(255, 255, 255));
  SetTextColor(copyDc, RGB(0, 0, 0));
  BitBlt(copyDc, 0, 0, w, h, maskDc, 0, 0, 0x00220326);  // DSna: destination AND NOT mask
  // Screen AND mask keeps the screen where the bitmap is white, clears it elsewhere.
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  BitBlt(dc, x, y, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(dc, x, y, w, h, copyDc, 0, 0, SRCPAINT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  SelectObject(imageDc, oldImage);
  SelectObject(maskDc, oldMask);
  SelectObject(copyDc, oldCopy);
  DeleteObject(mask);
  DeleteObject(copy);
  DeleteDC(imageDc);
  DeleteDC(maskDc);
  DeleteDC(copyDc);
}

void ShowCommandLineHelp(HWND owner) {
  CMyDialog help(IDD_COMMANDLINE_HELP, owner);
  help.DoModal();
}

CDiskwrightDlg::CDiskwrightDlg(HWND parent)
    : CMyDialog(IDD_DISKWRIGHT_DIALOG, parent),
      instanceChecker_(kStartupMutexName),
      icon_(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      readBitmap_(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_READ_FLOPPY))),
      writeBitmap_(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_WRITE_FLOPPY))),
      runner_(*this, *this, RunFloppyJob) {}

CDiskwrightDlg::~CDiskwrightDlg() {
  // The worker of a cancelled job still uses the window's devices until it ends.
  WaitForWorker();
  if (readBitmap_) DeleteObject(readBitmap_);
  if (writeBitmap_) DeleteObject(writeBitmap_);
}

// The window keeps painting meanwhile, and a message box the worker shows
// on it can be answered.
void CDiskwrightDlg::WaitForWorker() { runner_.WaitForWorker(); }

// ---- messages ---------------------------------------------------------------

bool CDiskwrightDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      *result = 0;
      return true;
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(icon_);
      return true;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      *result = 0;
      return true;
    case WM_COPYDATA: {
      bool handled = false;
      *result = OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam), &handled);
      if (handled) return true;
      break;
    }
    default:
      break;
  }
  return CMyDialog::WindowProc(message, wParam, lParam, result);
}

bool CDiskwrightDlg::OnCommand(WORD id, WORD code, HWND control) {
  switch (id) {
    case IDC_BROWSE_READ:
      OnBrowseRead();
      return true;
    case IDC_BROWSE_WRITE:
      OnBrowseWrite();
      return true;
    case IDC_START_READ:
      OnStartRead();
      return true;
    case IDC_START_WRITE:
      OnStartWrite();
      return true;
    case ID_APP_EXIT:
      Send(WM_CLOSE);
      return true;
    case ID_COMMANDLINE_HELP:
      ShowCommandLineHelp(m_hWnd);
      return true;
    case ID_APP_ABOUT:
      OnAppAbout();
      return true;
    case ID_SETTINGS:
      OnSettings();
      return true;
    case ID_CHECK_UPDATES:
      CUpdateCheckDlg(m_hWnd, DiskwrightOnlineSetup()).DoModal();
      return true;
    case ID_FEEDBACK:
      CFeedbackDlg(m_hWnd, DiskwrightOnlineSetup()).DoModal();
      return true;
    case ID_COMMUNICATOR:
      CCommunicatorDlg(m_hWnd, DiskwrightOnlineSetup()).DoModal();
      return true;
    default:
      return CMyDialog::OnCommand(id, code, control);
  }
}

BOOL CDiskwrightDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    HWND focus = GetFocus();
    const int id = focus && GetParent(focus) == m_hWnd ? GetDlgCtrlID(focus) : 0;
    if (id == IDC_READ_PATH || id == IDC_WRITE_PATH || id == IDC_WRITE_DESCRIPTION) return TRUE;
    if (id == IDC_READ_DESCRIPTION) Send(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(IDC_START_READ)), TRUE);
  }
  return CMyDialog::PreTranslateMessage(msg);
}

BOOL CDiskwrightDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  if (CWinApp* app = AfxGetApp()) app->SetMainWindow(m_hWnd);
  runner_.SetWindow(m_hWnd);
  instanceChecker_.PublishInstance();
  RestoreWindowPosition();
  saveFilterIndex_ = 1;
  choices_.commandLineMode = false;
  choices_.description.clear();
  Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  DispatchCommandLine();
  return TRUE;
}

void CDiskwrightDlg::RestoreWindowPosition() {
  CRegistry registry;
  uint32_t left = 0, top = 0;
  registry.Create(HKEY_CURRENT_USER, kInitKey);
  registry.ReadDword("HorizPos", &left, 0);
  registry.ReadDword("VertPos", &top, 0);
  registry.Close();
  if (left == 0 || top == 0) return;
  SetWindowPos(m_hWnd, nullptr, static_cast<int32_t>(left), static_cast<int32_t>(top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDiskwrightDlg::OnDestroy() {
  if (CWinApp* app = AfxGetApp()) {
    if (app->MainWindow() == m_hWnd) app->SetMainWindow(nullptr);
  }
  WINDOWPLACEMENT placement;
  ZeroMemory(&placement, sizeof placement);
  placement.length = sizeof placement;
  GetWindowPlacement(m_hWnd, &placement);
  CRegistry registry;
  registry.Create(HKEY_CURRENT_USER, kInitKey);
  registry.WriteDword("VertPos", static_cast<uint32_t>(placement.rcNormalPosition.top));
  registry.WriteDword("HorizPos", static_cast<uint32_t>(placement.rcNormalPosition.left));
  registry.Close();
}

void CDiskwrightDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  DrawTransparentBitmap(dc, readBitmap_, kReadBitmapX, kReadBitmapY);
  DrawTransparentBitmap(dc, writeBitmap_, kWriteBitmapX, kWriteBitmapY);
  if (IsIconic(m_hWnd)) {
    Send(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon_);
  }
  EndPaint(m_hWnd, &paint);
}

void CDiskwrightDlg::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CDiskwrightDlg::OnSettings() {
  // A job has its own copy of the settings it needs: a worker stopping
  // after a cancel is not affected.
  RunSettingsSheet(m_hWnd);
  if (g_settings.WindowFx)
    EnableWindowFx();
  else
    DisableWindowFx();
}

void CDiskwrightDlg::OnDropFiles(HDROP drop) {
  char name[kDroppedNameSize];
  name[0] = '\0';
  DragQueryFileA(drop, 0, name, kDroppedNameSize);
  DragFinish(drop);
  if (starting_) {
    // Like a forwarded file: it follows once the Start handler has returned.
    pendingForward_ = name;
    hasPendingForward_ = true;
    return;
  }
  if (CheckWriteExtension(name) != 0) return;
  choices_.writeImagePath = name;
  SelectWriteImage(name);
  ShowImageDescription(name);
}

LRESULT CDiskwrightDlg::OnCopyData(const COPYDATASTRUCT* data, bool* handled) {
  *handled = false;
  // The sender's text, never read past the bytes it sent.
  const char* bytes = data && data->lpData ? static_cast<const char*>(data->lpData) : "";
  const std::string text(bytes, data && data->lpData ? strnlen(bytes, data->cbData) : 0);
  if (data && data->dwData == kForwardWrite) {
    *handled = true;
    return OnForwardedWrite(text);
  }
  if (starting_) {
    // The user is answering a Start question or watching a job: the choice
    // they confirmed stays; the newest forwarded file follows afterwards.
    pendingForward_ = text;
    hasPendingForward_ = true;
    *handled = true;
    return TRUE;
  }
  if (CheckWriteExtension(text) != 0) {
    *handled = true;
    return TRUE;
  }
  choices_.writeImagePath = text;
  SelectWriteImage(text);
  ShowImageDescription(text);
  return 0;
}

// The write verb of a second start: the image is chosen and written as
// Start would write it (its question included), once the sender has its
// answer. A window that runs a job, asks a question, carries out a command
// line or holds a dialog of its own open (the settings sheet, a file
// dialog: the window is disabled under it, and a job started now would run
// beneath it) takes none. A file that cannot be opened is said so before
// any question about the disk.
LRESULT CDiskwrightDlg::OnForwardedWrite(const std::string& path) {
  if (starting_ || choices_.commandLineMode || !IsWindowEnabled(m_hWnd)) return kForwardBusy;
  if (CheckWriteExtension(path) != 0 || CheckFileOpens(path) != 0) return kForwardTaken;
  choices_.writeImagePath = path;
  SelectWriteImage(path);
  ShowImageDescription(path);
  PostMessageA(m_hWnd, WM_COMMAND, IDC_START_WRITE, 0);
  return kForwardTaken;
}

// ---- command line -------------------------------------------------------------

void CDiskwrightDlg::DispatchCommandLine() {
  if (args_.size() <= 1) return;
  if (args_.size() == 2 && args_[1].compare(0, 1, "/") != 0) {
    if (OpenWriteImage(args_[1]) != 0) EndCommandLineRun(-1);
    return;
  }
  ResetForCommandLine(g_settings);
  choices_.commandLineMode = true;
  if (ParseSwitches() != 0) return EndCommandLineRun(kExitFailed);
  const CommandLineJob job = FindCommandLineJob(args_);
  if (job.kind == JobSwitch::Batch) {
    CBatchRun batch(*this, job, args_);
    return EndCommandLineRun(batch.Run());
  }
  if (RunCommandLine() != 0) return EndCommandLineRun(kExitFailed);
  // A cancelled read deletes its partial file only when its worker ends.
  WaitForWorker();
  EndProcess(CommandLineExitCode());
}

void CDiskwrightDlg::EndCommandLineRun(int exitCode) {
  WaitForWorker();
  EndProcess(exitCode);
}

// Once the worker has ended: the code of the job the command line named.
int CDiskwrightDlg::CommandLineExitCode() const {
  switch (startEnd_) {
    case StartEnd::None: return kExitDone;  // no job switch with a file after it was met
    case StartEnd::Refused: return kExitRefused;
    case StartEnd::NotStarted: return kExitFailed;
    case StartEnd::Cancelled: return kExitCancelled;
    case StartEnd::JobEnded: break;
  }
  return ExitCodeFor(runner_.Outcome());
}

void CDiskwrightDlg::EndProcess(int exitCode) { std::exit(exitCode); }

int CDiskwrightDlg::ParseSwitches() {
  if (::dw::ParseSwitches(args_, g_settings, &choices_.description) == 0) return 0;
  ShowCommandLineHelp(m_hWnd);
  return -1;
}

int CDiskwrightDlg::RunCommandLine() {
  const CommandLineJob job = FindCommandLineJob(args_);
  if (job.kind == JobSwitch::Write) {
    choices_.writeImagePath = job.imagePath;
    if (CheckWriteExtension(job.imagePath) != 0) return -1;
    if (CheckFileOpens(job.imagePath) != 0) return -1;
    ShowImageDescription(job.imagePath);
    OnStartWrite();
    return 0;
  }
  if (job.kind == JobSwitch::Read) {
    choices_.readImagePath = job.imagePath;
    if (CheckReadExtension(job.imagePath) != 0) return -1;
    OnStartRead();
  }
  return 0;
}

int CDiskwrightDlg::ReadForBatch(const std::string& image, const std::string& description) {
  WaitForWorker();
  // The record tells this read's state alone, whatever the last one left.
  Transfer().ResetProgress();
  Transfer().SetKindText(std::string());
  choices_.readImagePath = image;
  choices_.description = description;
  choices_.resume = false;
  if (CheckReadExtension(image) != 0) return kExitFailed;
  OnStartRead();
  WaitForWorker();
  return CommandLineExitCode();
}

int CDiskwrightDlg::OpenWriteImage(const std::string& path) {
  choices_.writeImagePath = path;
  if (CheckWriteExtension(path) != 0) return -1;
  if (CheckFileOpens(path) != 0) return -1;
  SelectWriteImage(path);
  ShowImageDescription(path);
  return 0;
}

// ---- the two groups -------------------------------------------------------------

int CDiskwrightDlg::CheckWriteExtension(const std::string& name) {
  return ::dw::CheckWriteExtension(name, &choices_.compressed, *this);
}

int CDiskwrightDlg::CheckReadExtension(const std::string& name) {
  return ::dw::CheckReadExtension(name, &choices_.compressed, *this);
}

int CDiskwrightDlg::CheckFileOpens(const std::string& name) { return ::dw::CheckFileOpens(name, *this); }

void CDiskwrightDlg::ShowImageDescription(const std::string& path) {
  if (ReadDescriptionTrailer(path, &choices_.description, &choices_.imageSectorsPerTrack, *this) != TRAILER_OK)
    return;
  SetItemText(IDC_WRITE_DESCRIPTION, choices_.description);
  ShowItem(m_hWnd, IDC_WRITE_DESCRIPTION, true);
}

void CDiskwrightDlg::SelectWriteImage(const std::string& path) {
  SetItemText(IDC_WRITE_PATH, path);
  SetItemText(IDC_WRITE_DESCRIPTION, "");
  EnableItem(m_hWnd, IDC_WRITE_PATH, true);
  EnableItem(m_hWnd, IDC_START_WRITE, true);
  ShowItem(m_hWnd, IDC_WRITE_DESCRIPTION, false);
  SetItemText(IDC_READ_PATH, "");
  SetItemText(IDC_READ_DESCRIPTION, "");
  EnableItem(m_hWnd, IDC_READ_PATH, false);
  EnableItem(m_hWnd, IDC_START_READ, false);
  ShowItem(m_hWnd, IDC_READ_DESCRIPTION, false);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDiskwrightDlg::SelectReadImage(const std::string& path) {
  SetItemText(IDC_WRITE_PATH, "");
  SetItemText(IDC_WRITE_DESCRIPTION, "");
  EnableItem(m_hWnd, IDC_WRITE_PATH, false);
  EnableItem(m_hWnd, IDC_START_WRITE, false);
  ShowItem(m_hWnd, IDC_WRITE_DESCRIPTION, false);
  SetItemText(IDC_READ_PATH, path);
  if (!IsWindowVisible(GetDlgItem(IDC_READ_DESCRIPTION))) SetItemText(IDC_READ_DESCRIPTION, kDescriptionPlaceholder);
  EnableItem(m_hWnd, IDC_READ_PATH, true);
  EnableItem(m_hWnd, IDC_START_READ, true);
  ShowItem(m_hWnd, IDC_READ_DESCRIPTION, true);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDiskwrightDlg::UpdateSaveFilterIndex(const std::string& name) {
  if (HasExtension(name, ".imz")) saveFilterIndex_ = 1;
  else if (HasExtension(name, ".img")) saveFilterIndex_ = 2;
  else if (HasExtension(name, ".exe")) saveFilterIndex_ = 3;
}

void CDiskwrightDlg::OnBrowseRead() {
  std::string name;
  if (!RunSaveImageDialog(m_hWnd, saveFilterIndex_, &name)) return;
  if (CheckReadExtension(name) != 0) return;
  choices_.readImagePath = name;
  SelectReadImage(name);
  UpdateSaveFilterIndex(name);
}

void CDiskwrightDlg::OnBrowseWrite() {
  std::string name;
  if (!RunOpenImageDialog(m_hWnd, &name)) return;
  if (CheckWriteExtension(name) != 0) return;
  choices_.writeImagePath = name;
  SelectWriteImage(name);
  ShowImageDescription(name);
}

// ---- jobs -------------------------------------------------------------------------

void CDiskwrightDlg::OnStartRead() { RunStartHandler(&CDiskwrightDlg::StartRead); }

void CDiskwrightDlg::OnStartWrite() { RunStartHandler(&CDiskwrightDlg::StartWrite); }

// Forwarded files wait while the handler asks its questions and runs its job.
void CDiskwrightDlg::RunStartHandler(void (CDiskwrightDlg::*handler)()) {
  const bool nested = starting_;
  starting_ = true;
  (this->*handler)();
  starting_ = nested;
  if (!nested) ApplyPendingForward();
}

void CDiskwrightDlg::StartRead() {
  startEnd_ = StartEnd::Refused;
  if (CheckStartRead(choices_.readImagePath, g_settings, *this, &choices_.resume) != 0) return;
  if (!choices_.commandLineMode) choices_.description = ItemText(IDC_READ_DESCRIPTION);
  FinishJob(runner_.Run(JobKind::Read, DescribeJob(JobKind::Read)));
}

void CDiskwrightDlg::StartWrite() {
  startEnd_ = StartEnd::Refused;
  if (CheckStartWrite(choices_.writeImagePath, g_settings, *this) != 0) return;
  FinishJob(runner_.Run(JobKind::Write, DescribeJob(JobKind::Write)));
}

void CDiskwrightDlg::ApplyPendingForward() {
  if (!hasPendingForward_) return;
  hasPendingForward_ = false;
  const std::string text = std::move(pendingForward_);
  pendingForward_.clear();
  // A command-line run ends with its job; its window shows nothing.
  if (choices_.commandLineMode || !m_hWnd) return;
  COPYDATASTRUCT data = {0, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
  bool handled = false;
  OnCopyData(&data, &handled);
}

// What the job is to do: the window's choices, and the drive and modes of
// the settings as they are now; a later change of the settings does not
// reach the running job. The window reports a cancel at once, so the job
// honours a cancel even after its last chunk.
JobDescription CDiskwrightDlg::DescribeJob(JobKind kind) const {
  JobDescription job;
  job.drive = g_settings.FDLetter;
  job.imagePath = kind == JobKind::Read ? choices_.readImagePath : choices_.writeImagePath;
  job.description = choices_.description;
  job.compressed = choices_.compressed != 0;
  job.imageSectorsPerTrack = choices_.imageSectorsPerTrack;
  job.emergency = g_settings.Emergency != 0;
  job.compatible = g_settings.Compatible != 0;
  job.verify = g_settings.Verify != 0;
  job.retries = g_settings.Retries;
  job.resume = kind == JobKind::Read && choices_.resume;
  job.commandLineMode = choices_.commandLineMode;
  job.cancelWaitsForOutcome = false;
  return job;
}

// How the runner's job ended: a cancel is reported at once (the runner has
// set the cancel flag; the worker stops after its current chunk), saying
// whether the disk had been written whole by then; an ended job by its outcome.
void CDiskwrightDlg::FinishJob(INT_PTR result) {
  if (result == kProgressCancelled) {
    startEnd_ = StartEnd::Cancelled;
    ShowCancelled(*this, runner_.Transfer());
    return;
  }
  startEnd_ = StartEnd::NotStarted;
  if (result != kProgressDone && result != kProgressFailed) return;  // no worker was started
  startEnd_ = StartEnd::JobEnded;
  ReportOutcome(runner_.Outcome());
}

// The completion sound when the job is done (with or without losses); a
// refusal or a failure has shown its message from the job.
void CDiskwrightDlg::ReportOutcome(JobOutcome outcome) {
  const bool done = outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithLosses;
  if (!done || !g_settings.Sound) return;
  // In command-line mode the process ends right after the job: play it to the end.
  const DWORD mode = choices_.commandLineMode ? SND_SYNC : SND_ASYNC;
  PlaySoundA(MAKEINTRESOURCEA(IDW_DONE), AfxGetResourceHandle(), SND_RESOURCE | mode);
}

// With /f (or the setting "Suppress all confirmation dialogs") a job's
// information boxes are not shown: an unattended run never waits for a
// click, and its outcome is in the exit code.
MsgAnswer CDiskwrightDlg::Show(const Message& message) {
  if (g_settings.Suppress && message.icon == MsgIcon::Information && message.buttons == MsgButtons::Ok)
    return MsgAnswer::Ok;
  return runner_.ShowBox(BreakWideWords(message.text), message.icon, message.buttons);
}

}  // namespace dw
