// SPDX-License-Identifier: MIT
// diskwright.exe's online dialogs driven through its Help menu against
// scripts/serve-online on 127.0.0.1 (started by with-online-servers): what
// each dialog shows for a reply, the exact feedback bodies the server
// stored, failures, and dialogs closed while their request still runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DiskwrightIds.h"
#include "OnlineIds.h"
#include "OnlineTestSupport.h"
#include "UiDriver.h"

namespace dw {
namespace apptest {
namespace {

// Also expected when the port is closed, not just for a bad name; the tests compare these three
// texts in full.
constexpr const char* kUnresolved = "The server name or address could not be resolved";
// Expected for an error page, for a body that breaks off and for a connection the server resets.
constexpr const char* kTransferFailed = "Unable to complete transfer, try again later";
constexpr const char* kFormPrompt = "Click on submit after you have filled out the form";

// A folder of one of the servers, as a Windows path ending in "\".
std::string ServerFolder(const std::string& server, const std::string& sub) { return ServerPath(server, sub); }

// ASSERT_TRUE needs a void function and returns from this one only: after a failed write the
// failure is recorded, but the calling test goes on.
void Serve(const std::string& server, const char* file, const std::string& content) {
  ASSERT_TRUE(WriteFileBytes(ServerFolder(server, "software/diskwright/") + file, content)) << server << " " << file;
}

// The result is ignored because a file that is already gone is just as good.
void StopServing(const std::string& server, const char* file) {
  DeleteFileA((ServerFolder(server, "software/diskwright/") + file).c_str());
}

// Reads the whole log afresh at each call, so a wait can poll it while requests are still coming
// in.
std::string ServerLog(const std::string& server) { return ReadFileBytes(ServerPath(server + ".log")); }

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" is found twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::string::size_type at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The stored forms of a server, oldest first.
std::vector<std::string> StoredForms(const std::string& server) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  std::string folder = ServerFolder(server, "feedback/");
  HANDLE search = FindFirstFileA((folder + "*.form").c_str(), &found);
  // No stored form is a normal result, not an error: the list is empty and there is no search
  // handle to close.
  if (search == INVALID_HANDLE_VALUE) return {};
  // FindFirstFileA has already filled in the first entry, so it is taken before FindNextFileA is
  // asked for another.
  do names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  // The search promises no order. Sorting by name gives oldest first only while later forms get
  // names that compare greater as text; "10.form" would come before "9.form".
  std::sort(names.begin(), names.end());
  std::vector<std::string> forms;
  for (const std::string& name : names) forms.push_back(ReadFileBytes(folder + name));
  return forms;
}

// Called before a submit, so that whatever StoredForms returns afterwards came from the test
// itself.
void ClearStoredForms(const std::string& server) {
  std::string folder = ServerFolder(server, "feedback/");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.form").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do DeleteFileA((folder + found.cFileName).c_str());
  while (FindNextFileA(search, &found));
  FindClose(search);
}

// Each test starts out on the plain server; one that needs another calls UseServer before the
// request is made.
class Online : public OnlineProgram {
 protected:
  Online() : OnlineProgram("DW_ONLINE_PLAIN_PORT") {}
  // Waits until the status line or the link line has left "Connecting to server...".
  static bool Answered(HWND dialog) {
    // Either sign is enough. When a reply brings a link, the status line is hidden and its text
    // may be unchanged, so the text alone could miss the answer. A failure text also counts as an
    // answer; false means that the wait ran out.
    return ui::WaitUntil([&] {
      return ui::ItemText(dialog, IDC_ONLINE_STATUS) != "Connecting to server..." ||
             ui::ItemVisible(dialog, IDC_ONLINE_LINK);
    });
  }
};

// What a GET dialog shows once its reply is in.
struct Shown {
  bool statusVisible;
  std::string status;
  bool linkVisible;
  std::string link;
  // Tells an empty but complete reply (enabled, no text) from a failed one (disabled, no text).
  bool resultEnabled;
  std::string result;
};

// The values are fetched one after another from a live window, in the order of the fields of
// Shown, so call this only once the reply is in.
Shown Read(HWND dialog, int resultId) {
  return {ui::ItemVisible(dialog, IDC_ONLINE_STATUS), ui::ItemText(dialog, IDC_ONLINE_STATUS),
          ui::ItemVisible(dialog, IDC_ONLINE_LINK),   ui::ItemText(dialog, IDC_ONLINE_LINK),
          ui::ItemEnabled(dialog, resultId),          ui::ItemText(dialog, resultId)};
}

// The text of a hidden line is not compared, so a case may give "" for it. The result text is
// compared even when its control is disabled, which proves that nothing of a failed reply was put
// there.
void ExpectShown(const Shown& got, const Shown& want) {
  EXPECT_EQ(got.statusVisible, want.statusVisible);
  if (want.statusVisible) {
    EXPECT_EQ(got.status, want.status);
  }
  EXPECT_EQ(got.linkVisible, want.linkVisible);
  if (want.linkVisible) {
    EXPECT_EQ(got.link, want.link);
  }
  EXPECT_EQ(got.resultEnabled, want.resultEnabled);
  EXPECT_EQ(got.result, want.result);
}

TEST_F(Online, UpdateCheckShowsWhatTheIndexSays) {
  // Line one of the index is the link and the line after the first $VERSION is the version; 1.5.2
  // is the program's own, so it means no update. The history is everything after line one without
  // the marker lines, its line ends turned into CR LF. Without a marker the version stays empty,
  // hence the two spaces in "Version  is available", yet the history is still shown.
  const struct {
    const char* name;
    const char* index;  // nullptr: no index.txt (the server's 404 page)
    Shown shown;
  } cases[] = {
      {"this version", "http://127.0.0.1/dl/\n$VERSION\n1.5.2\nFixed the B: drive\n",
       {true, "No update is available", false, "", true, "1.5.2\r\nFixed the B: drive"}},
      {"newer version, CR LF lines", "http://127.0.0.1/dl/\r\n$VERSION\r\n1.6.0\r\nFaster\r\n",
       {false, "", true, "Version 1.6.0 is available", true, "1.6.0\r\nFaster"}},
      {"no marker", "http://127.0.0.1/dl/\n1.6.0\nnotes",
       {false, "", true, "Version  is available", true, "1.6.0\r\nnotes"}},
      {"later marker", "http://127.0.0.1/dl/\n$VERSION\n1.6.0\nnew\n$VERSION\n1.5.2\nold\n",
       {false, "", true, "Version 1.6.0 is available", true, "1.6.0\r\nnew\r\n1.5.2\r\nold"}},
      {"empty reply", "", {true, "Version  is available", false, "", true, ""}},
      // An error page is no index: nothing of it is shown.
      {"error page", nullptr, {true, kTransferFailed, false, "", false, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The index has to be in place, or removed, before the dialog opens, because opening it sends
    // the request. The file of the case before would otherwise be served again.
    if (c.index)
      Serve("plain", "index.txt", c.index);
    else
      StopServing("plain", "index.txt");
    HWND dialog = Open(ID_CHECK_UPDATES, "Checking Updates");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(Answered(dialog));
    ExpectShown(Read(dialog, IDC_UPDATE_HISTORY), c.shown);
    if (!c.index) KeepScreenshot("update-check-error-page", dialog);
    Close(dialog);
  }
  // Six cases, six requests: a dialog asks once and does not retry, not even after the error page.
  // The count is exact, so the log must hold no such line from before this test.
  EXPECT_EQ(CountOf(ServerLog("plain"), "\"GET /software/diskwright/index.txt HTTP/1.0\""), 6);
}

TEST_F(Online, UpdateCheckAgainstAPortNobodyListensOn) {
  // Replaces the port the fixture chose, and must do so before Open starts the request.
  ASSERT_TRUE(UseServer("DW_ONLINE_CLOSED_PORT"));
  HWND dialog = Open(ID_CHECK_UPDATES, "Checking Updates");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(Answered(dialog));
  ExpectShown(Read(dialog, IDC_UPDATE_HISTORY), {true, kUnresolved, false, "", false, ""});
  KeepScreenshot("update-check-unreachable", dialog);
  Close(dialog);
}

// A reply that breaks off after part of its body shows no part of it.
TEST_F(Online, BrokenRepliesShowTheTransferFailure) {
  ASSERT_TRUE(UseServer("DW_ONLINE_CUT_PORT"));
  const struct {
    WORD command;
    const char* caption;
    int resultId;
  } dialogs[] = {{ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY},
                 {ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.caption);
    HWND dialog = Open(d.command, d.caption);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(Answered(dialog));
    // A complete empty reply would leave the result enabled; here it must stay disabled, although
    // part of a body did arrive.
    ExpectShown(Read(dialog, d.resultId), {true, kTransferFailed, false, "", false, ""});
    Close(dialog);
  }
}

TEST_F(Online, CommunicatorShowsTheMessageAndOnlyWebLinks) {
  // Line one is the link text, line two the address and the rest the message, which keeps its
  // inner blank lines but loses the last line end. Unless the address is a web address, line one
  // appears as plain status text with no link; "N/A" becomes "Connection established".
  const struct {
    const char* name;
    const char* file;
    Shown shown;
  } cases[] = {
      {"no link", "N/A\n\nDiskwright 1.6 is coming.\n\nStay tuned.\n",
       {true, "Connection established", false, "", true, "Diskwright 1.6 is coming.\r\n\r\nStay tuned."}},
      {"web link", "Read the news\nhttp://127.0.0.1/news.html\nA message\n",
       {false, "", true, "Read the news", true, "A message"}},
      {"file link", "Open this\nfile:///C:/windows/system32/calc.exe\nM\n",
       {true, "Open this", false, "", true, "M"}},
      {"program path", "Run this\nC:\\windows\\notepad.exe\nM\n", {true, "Run this", false, "", true, "M"}},
      {"empty reply", "", {true, "", false, "", true, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("plain", "communicator.txt", c.file);
    HWND dialog = Open(ID_COMMUNICATOR, "Communicator");
    ASSERT_TRUE(dialog);
    // Each case here is a complete reply, which enables the message even when it is empty, so this
    // wait runs out only if the request failed.
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(dialog, IDC_COMMUNICATOR_MESSAGE); }));
    ExpectShown(Read(dialog, IDC_COMMUNICATOR_MESSAGE), c.shown);
    // Made a std::string so that == compares the text and not two pointers.
    if (std::string(c.name) == "web link") KeepScreenshot("communicator-link", dialog);
    Close(dialog);
  }
}

// Fills the feedback form: list entries by index, the e-mail and the comment.
void FillForm(HWND form, int about, int problem, int used, const std::string& email, const std::string& comment) {
  // Indexes count from 0. CB_SETCURSEL sends the dialog no selection notice, so the choice takes
  // effect only because the form reads its lists at submit.
  SendMessageA(GetDlgItem(form, IDC_FEEDBACK_ABOUT), CB_SETCURSEL, about, 0);
  SendMessageA(GetDlgItem(form, IDC_FEEDBACK_PROBLEM), CB_SETCURSEL, problem, 0);
  SendMessageA(GetDlgItem(form, IDC_FEEDBACK_USED), CB_SETCURSEL, used, 0);
  ui::SetItemText(form, IDC_FEEDBACK_EMAIL, email);
  ui::SetItemText(form, IDC_FEEDBACK_COMMENT, comment);
}

// These must all be usable after a failed submit, and in a form that another form's request has to
// leave alone.
const int kFormControls[] = {IDC_FEEDBACK_SUBMIT, IDC_FEEDBACK_ABOUT, IDC_FEEDBACK_PROBLEM,
                             IDC_FEEDBACK_USED,   IDC_FEEDBACK_EMAIL, IDC_FEEDBACK_COMMENT};

// The fixed start of every body: the program, then the Windows version as
// Wine reports it for the mode of the run (DW_ONLINE_WINDOWS).
std::string BodyStart() {
  // The start ends without "&"; the expected fields that are appended to it begin with one.
  std::string start = "app_name=Diskwright&app_version=1.5.2&";
  // Any value other than "win98", or none, selects the NT body below. The spaces around the "A"
  // belong to the value and are sent encoded.
  if (Env("DW_ONLINE_WINDOWS") == "win98")
    return start + "ostype=Windows%209x&version=4.10&build=2222&additional=%20A%20";
  return start + "ostype=Windows%20NT&version=5.1&build=2600&additional=Service%20Pack%203";
}

// Each form as the server stored it: the fixed fields, then the five the
// user filled in, encoded so that none can end or forge another.
TEST_F(Online, FeedbackPostsTheFormAndCloses) {
  // Space, "+", "%", "&", "=" and "#" are encoded, while "@", "$" and CR LF go out as they are.
  // The comment "a&email=x" thus arrives as "a%26email%3Dx", still inside the comment field, and
  // the real email field stays empty.
  const struct {
    const char* name;
    int about, problem, used;
    const char* email;
    const char* comment;
    const char* fields;
  } cases[] = {
      {"sample", 3, 2, 2, "me+dw@example.com", "It works 100% now\r\nthanks",
       "&about=A%20bug&problem=Annoying&used=Both%20at%20home%20and%20work"
       "&email=me%2Bdw@example.com&comment=It%20works%20100%25%20now\r\nthanks"},
      {"forged field", 0, 0, 0, "", "a&email=x&b=c#d @$ e",
       "&about=The%20program%20in%20general&problem=Not%20a%20problem&used=At%20home"
       "&email=&comment=a%26email%3Dx%26b%3Dc%23d%20@$%20e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStoredForms("plain");
    HWND form = Open(ID_FEEDBACK, "Feedback");
    ASSERT_TRUE(form);
    EXPECT_EQ(ui::ItemText(form, IDC_ONLINE_STATUS), kFormPrompt);
    // The first entry of each list is preselected, so a user who touches none still sends valid
    // choices.
    EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_ABOUT), "The program in general");
    EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_PROBLEM), "Not a problem");
    EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_USED), "At home");
    if (c.about == 3) KeepScreenshot("feedback-form", form);
    FillForm(form, c.about, c.problem, c.used, c.email, c.comment);
    ui::Click(form, IDC_FEEDBACK_SUBMIT);
    // A failed submit leaves the form open, so its closing means the server has answered and the
    // stored form can be read without another wait.
    EXPECT_TRUE(Closed(form));
    std::vector<std::string> forms = StoredForms("plain");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], BodyStart() + c.fields);
  }
}

TEST_F(Online, EnterInTheCommentMakesANewLine) {
  ClearStoredForms("plain");
  HWND form = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(form);
  HWND comment = GetDlgItem(form, IDC_FEEDBACK_COMMENT);
  ui::SetItemText(form, IDC_FEEDBACK_COMMENT, "ab");
  // SetFocus cannot reach a window of another process, so the dialog is asked to move the focus
  // itself. The message is posted, so the focus changes some time later and has to be waited for.
  PostMessageA(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(comment), TRUE);
  ASSERT_TRUE(ui::WaitUntil([&] {
    // GetFocus knows only the calling thread's focus; GetGUIThreadInfo can ask about the form's
    // thread, but fails unless cbSize is set first.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) && info.hwndFocus == comment;
  }));
  // Puts the caret between "a" and "b", so a new line made at the caret gives "a\r\nb" and one
  // added at the end would not pass.
  SendMessageA(comment, EM_SETSEL, 1, 1);
  ui::PressKey(form, VK_RETURN);
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemText(form, IDC_FEEDBACK_COMMENT) == "a\r\nb"; }))
      << ui::ItemText(form, IDC_FEEDBACK_COMMENT);
  // Enter must not have pressed a button: the form is still open and nothing was sent.
  EXPECT_TRUE(IsWindow(form));
  EXPECT_TRUE(StoredForms("plain").empty());
  Close(form, IDCANCEL);
}

TEST_F(Online, FeedbackWithoutCommentSendsNothing) {
  ClearStoredForms("plain");
  // Earlier tests may have left POST lines in the log, so only the difference counts.
  const int before = CountOf(ServerLog("plain"), "POST");
  HWND form = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(form);
  FillForm(form, 1, 1, 1, "me@example.com", "");
  ui::Click(form, IDC_FEEDBACK_SUBMIT);
  // The form closes just as after a successful submit; only the server's files and log can show
  // that nothing was sent.
  EXPECT_TRUE(Closed(form));
  EXPECT_TRUE(StoredForms("plain").empty());
  EXPECT_EQ(CountOf(ServerLog("plain"), "POST"), before);
}

TEST_F(Online, FeedbackFailureKeepsTheFormForAnotherSubmit) {
  ClearStoredForms("plain");
  ASSERT_TRUE(UseServer("DW_ONLINE_RESET_PORT"));
  HWND form = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(form);
  FillForm(form, 2, 0, 1, "a@b.c", "try");
  ui::Click(form, IDC_FEEDBACK_SUBMIT);
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemText(form, IDC_ONLINE_STATUS) == kTransferFailed; }))
      << ui::ItemText(form, IDC_ONLINE_STATUS);
  // The status text may change before the controls are enabled again, so this is a wait of its
  // own.
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(form, IDC_FEEDBACK_SUBMIT); }));
  for (int id : kFormControls) EXPECT_TRUE(ui::ItemEnabled(form, id)) << id;
  EXPECT_EQ(ui::ItemText(form, IDC_FEEDBACK_COMMENT), "try");
  // Exactly one line: the program does not repeat a failed POST by itself.
  EXPECT_EQ(CountOf(ServerLog("reset"), "\"POST /cgi-bin/sw_feedback/? HTTP/1.0\" reset"), 1);
  KeepScreenshot("feedback-transfer-failed", form);

  // Sent again, to a server that answers: the same form arrives.
  ASSERT_TRUE(UseServer("DW_ONLINE_PLAIN_PORT"));
  // The form was opened under the other port, so this arrives only if the server setting is read
  // again at each submit.
  ui::Click(form, IDC_FEEDBACK_SUBMIT);
  EXPECT_TRUE(Closed(form));
  std::vector<std::string> forms = StoredForms("plain");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0], BodyStart() + "&about=A%20feature%20suggestion&problem=Not%20a%20problem&used=At%20work"
                                    "&email=a@b.c&comment=try");
}

TEST_F(Online, FeedbackToAPortNobodyListensOn) {
  ASSERT_TRUE(UseServer("DW_ONLINE_CLOSED_PORT"));
  HWND form = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(form);
  FillForm(form, 0, 0, 0, "", "hello");
  ui::Click(form, IDC_FEEDBACK_SUBMIT);
  ASSERT_TRUE(ui::WaitUntil([&] { return ui::ItemText(form, IDC_ONLINE_STATUS) == kUnresolved; }))
      << ui::ItemText(form, IDC_ONLINE_STATUS);
  // An unreachable server also leaves the form ready for another try, so it has to be cancelled
  // here.
  EXPECT_TRUE(ui::WaitUntil([&] { return ui::ItemEnabled(form, IDC_FEEDBACK_SUBMIT); }));
  Close(form, IDCANCEL);
}

// Waits until the slow server has answered `count` requests matching `what`,
// then a little longer, so that an old worker had its chance to reach a window.
void WaitForSlowAnswers(const std::string& what, int count) {
  EXPECT_TRUE(ui::WaitUntil([&] { return CountOf(ServerLog("slow"), what) >= count; }, 20000));
  // That something does not happen cannot be waited for, so a fixed pause follows the log line,
  // which may appear before the program has handled the reply.
  Sleep(1500);
}

TEST_F(Online, ClosedDialogsAreNeverReachedByTheirRequest) {
  // The two servers give different answers, so a late reply in the wrong dialog would show: 1.6.0
  // with a link from the slow one, "No update is available" from the plain one.
  Serve("slow", "index.txt", "http://127.0.0.1/dl/\n$VERSION\n1.6.0\nslow\n");
  Serve("plain", "index.txt", "http://127.0.0.1/dl/\n$VERSION\n1.5.2\nplain\n");
  Serve("slow", "communicator.txt", "Slow link\nhttp://127.0.0.1/slow\nslow message\n");
  Serve("plain", "communicator.txt", "N/A\n\nplain message\n");

  // Each dialog is closed while its request waits for the slow server; the
  // next one asks the plain server and must keep showing its own reply.
  const struct {
    WORD command;
    const char* caption;
    int resultId;
    const char* request;
    Shown own;
  } dialogs[] = {
      {ID_CHECK_UPDATES, "Checking Updates", IDC_UPDATE_HISTORY, "\"GET /software/diskwright/index.txt HTTP/1.0\" 200",
       {true, "No update is available", false, "", true, "1.5.2\r\nplain"}},
      {ID_COMMUNICATOR, "Communicator", IDC_COMMUNICATOR_MESSAGE,
       "\"GET /software/diskwright/communicator.txt HTTP/1.0\" 200",
       {true, "Connection established", false, "", true, "plain message"}},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.caption);
    // Taken before the dialog opens, so that its own request is the one that brings the count to
    // answeredBefore + 1.
    const int answeredBefore = CountOf(ServerLog("slow"), d.request);
    ASSERT_TRUE(UseServer("DW_ONLINE_SLOW_PORT"));
    HWND first = Open(d.command, d.caption);
    ASSERT_TRUE(first);
    // Closed without waiting for Answered, so that the request outlives its window.
    Close(first);
    ASSERT_TRUE(UseServer("DW_ONLINE_PLAIN_PORT"));
    HWND second = Open(d.command, d.caption);
    ASSERT_TRUE(second);
    ASSERT_TRUE(Answered(second));
    WaitForSlowAnswers(d.request, answeredBefore + 1);
    // Read only after the slow answer has come in; checked earlier, this would pass even if that
    // answer overwrote the text later.
    ExpectShown(Read(second, d.resultId), d.own);
    Close(second);
  }

  // The feedback form: cancelled while its POST waits; the request still
  // completes, and a later form is left alone.
  ClearStoredForms("slow");
  ASSERT_TRUE(UseServer("DW_ONLINE_SLOW_PORT"));
  HWND first = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(first);
  FillForm(first, 0, 0, 0, "", "sent while closing");
  ui::Click(first, IDC_FEEDBACK_SUBMIT);
  // Cancelled right after the submit, while the slow server still holds back its answer.
  Close(first, IDCANCEL);
  HWND second = Open(ID_FEEDBACK, "Feedback");
  ASSERT_TRUE(second);
  // Cancelling does not withdraw the request: the form must still be stored, within the longer
  // time the slow server needs.
  EXPECT_TRUE(ui::WaitUntil([] { return StoredForms("slow").size() == 1; }, 20000));
  WaitForSlowAnswers("\"POST /cgi-bin/sw_feedback/? HTTP/1.0\" 200", 1);
  // A successful answer closes the form it belongs to, so a reply delivered to the wrong window
  // would have closed this one.
  EXPECT_TRUE(IsWindow(second));
  EXPECT_EQ(ui::ItemText(second, IDC_ONLINE_STATUS), kFormPrompt);
  for (int id : kFormControls) EXPECT_TRUE(ui::ItemEnabled(second, id)) << id;
  Close(second, IDCANCEL);
}

}  // namespace
}  // namespace apptest
}  // namespace dw
