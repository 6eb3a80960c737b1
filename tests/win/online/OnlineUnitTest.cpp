// SPDX-License-Identifier: MIT
// The online services' parts without a window: reply lines and their
// parsing, the feedback body and its encoding, the server setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FeedbackForm.h"
#include "HttpAccess.h"
#include "HttpReply.h"
#include "OnlineReplies.h"

namespace dw {
namespace {

using Lines = std::vector<std::string>;

TEST(ReplyLines, EndAtLineFeedsWithOrWithoutCarriageReturn) {
  const struct {
    const char* body;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is no line end
      {"a\r\r\n", {"a\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitReplyLines(c.body), c.lines) << c.body;
}

TEST(UpdateReply, NewestVersionAndHistory) {
  const struct {
    Lines lines;
    const char* address;
    const char* newest;
    const char* history;
  } cases[] = {
      {{}, "", "", ""},
      {{"http://x/"}, "http://x/", "", ""},
      {{"http://x/", "$VERSION", "1.5.2", "a"}, "http://x/", "1.5.2", "1.5.2\r\na"},
      {{"u", "1.6.0", "notes"}, "u", "", "1.6.0\r\nnotes"},
      {{"u", "$VERSION", "1.6.0", "$VERSION", "1.5.0", "b"}, "u", "1.6.0", "1.6.0\r\n1.5.0\r\nb"},
      {{"u", "intro", "$VERSION", "1.6.0"}, "u", "", "intro\r\n1.6.0"},  // history not empty: no newest
      {{"u", "$VERSION", "$VERSION", "x"}, "u", "$VERSION", "$VERSION\r\nx"},
      {{"u", "$VERSION"}, "u", "", ""},                       // marker on the last line: dropped
      {{"u", "$VERSION", "1.6", "$VERSION"}, "u", "1.6", "1.6"},
      {{"u", "", "$VERSION", "2.0"}, "u", "2.0", "2.0"},     // an empty line leaves the history empty
      {{"u", "$version", "2.0"}, "u", "", "$version\r\n2.0"},  // case matters
  };
  for (const auto& c : cases) {
    UpdateInfo info = ParseUpdateReply(c.lines);
    SCOPED_TRACE(c.history);
    EXPECT_EQ(info.downloadAddress, c.address);
    EXPECT_EQ(info.newestVersion, c.newest);
    EXPECT_EQ(info.history, c.history);
  }
}

TEST(CommunicatorReply, LinkAndMessage) {
  CommunicatorInfo none = ParseCommunicatorReply({"N/A", "ignored", "a", "", "b"});
  EXPECT_FALSE(none.HasLink());
  EXPECT_EQ(none.message, "a\r\n\r\nb");
  CommunicatorInfo link = ParseCommunicatorReply({"News", "http://x/n", "m"});
  EXPECT_TRUE(link.HasLink());
  EXPECT_EQ(link.linkText, "News");
  EXPECT_EQ(link.linkAddress, "http://x/n");
  EXPECT_EQ(link.message, "m");
  CommunicatorInfo empty = ParseCommunicatorReply({});
  EXPECT_TRUE(empty.HasLink());
  EXPECT_EQ(empty.linkText, "");
  EXPECT_EQ(empty.message, "");
  EXPECT_TRUE(ParseCommunicatorReply({"n/a"}).HasLink());
}

// What the dialogs put into their controls: no edit line over 1,024
// characters (a longer one goes on in the next line), no one-line text over
// 256; nothing is lost from the edit text.
TEST(ShownText, EditLinesAndOneLineTextsAreBounded) {
  const std::string a1024(1024, 'a'), b(1, 'b'), c2048(2048, 'c');
  struct Case {
    std::string text, edit;
  } cases[] = {
      {"", ""},
      {"short\r\nlines\r\n", "short\r\nlines\r\n"},
      {a1024, a1024},
      {a1024 + b, a1024 + "\r\nb"},
      {a1024 + "\r\n" + a1024, a1024 + "\r\n" + a1024},
      {c2048 + "\r\nend", std::string(1024, 'c') + "\r\n" + std::string(1024, 'c') + "\r\nend"},
      {"x\r\n" + a1024 + a1024 + "y", "x\r\n" + a1024 + "\r\n" + a1024 + "\r\ny"},
  };
  for (const Case& c : cases) EXPECT_EQ(BoundedEditText(c.text), c.edit) << c.text.size();
  EXPECT_EQ(BoundedLineText("Version 1.6.0 is available"), "Version 1.6.0 is available");
  EXPECT_EQ(BoundedLineText(std::string(256, 'v')), std::string(256, 'v'));
  EXPECT_EQ(BoundedLineText(std::string(257, 'v')), std::string(256, 'v'));
  EXPECT_EQ(BoundedLineText(std::string(200000, 'v')), std::string(256, 'v'));
}

TEST(LinkAddresses, OnlyWebAddressesOpen) {
  for (const char* yes : {"http://x/", "HTTPS://x/y", "Http://a"}) EXPECT_TRUE(IsWebAddress(yes)) << yes;
  for (const char* no : {"", "file:///c:/x.exe", "C:\\windows\\notepad.exe", "mailto:a@b", "javascript:x",
                         " http://x/", "http:", "ftp://x/", "\\\\server\\share\\x.exe"})
    EXPECT_FALSE(IsWebAddress(no)) << no;
}

TEST(FormEncoding, EscapesWhatCouldSplitOrForgeAField) {
  EXPECT_EQ(EncodeFormValue("Az09-_.~!$'()*,/:;?@[]"), "Az09-_.~!$'()*,/:;?@[]");
  EXPECT_EQ(EncodeFormValue("a b%c&d=e+f#g"), "a%20b%25c%26d%3De%2Bf%23g");
  EXPECT_EQ(EncodeFormValue("\"<>\\^`{|}"), "%22%3C%3E%5C%5E%60%7B%7C%7D");
  EXPECT_EQ(EncodeFormValue(std::string("\x01\t\r\n\x7f\x80\xe9\xff", 8)), "%01%09%0D%0A%7F%80%E9%FF");
  EXPECT_EQ(EncodeComment("a\r\nb"), "a\r\nb");
  EXPECT_EQ(EncodeComment("a\r\n\r\nb&c"), "a\r\n\r\nb%26c");
  EXPECT_EQ(EncodeComment("x\ry\nz\r"), "x%0Dy%0Az%0D");
  EXPECT_EQ(EncodeComment("@$"), "@$");  // no longer turned into a line break
}

TEST(FeedbackBody, FieldsInOrderWithTheWindowsVersion) {
  FeedbackFields fields{"A%20bug", "Annoying", "At%20home", "me@x", "hi\r\nyou"};
  WindowsVersion nt{2, 5, 0, 2195, "Service Pack 4"};
  EXPECT_EQ(BuildFeedbackBody(fields, "1.5.2", nt),
            "app_name=Diskwright&app_version=1.5.2&ostype=Windows%20NT&version=5.0&build=2195"
            "&additional=Service%20Pack%204&about=A%20bug&problem=Annoying&used=At%20home&email=me@x"
            "&comment=hi\r\nyou");
  WindowsVersion win98{1, 4, 10, 0x040A08AEu, " A "};
  EXPECT_EQ(BuildFeedbackBody(fields, "1.5.2", win98),
            "app_name=Diskwright&app_version=1.5.2&ostype=Windows%209x&version=4.10&build=2222"
            "&additional=%20A%20&about=A%20bug&problem=Annoying&used=At%20home&email=me@x&comment=hi\r\nyou");
  WindowsVersion bigBuild{2, 10, 0, 4000000000u, ""};
  EXPECT_NE(BuildFeedbackBody({}, "1.5.2", bigBuild).find("&version=10.0&build=4000000000&additional=&about=&"),
            std::string::npos);
}

TEST(ServerSetting, HostAndOptionalPort) {
  const struct {
    const char* value;
    const char* host;
    int port;
  } cases[] = {
      {"", "default.example", 80},
      {"www.example.com", "www.example.com", 80},
      {"127.0.0.1:8080", "127.0.0.1", 8080},
      {"host:65535", "host", 65535},
      {"host:65536", "host:65536", 80},
      {"host:0", "host:0", 80},
      {"host:", "host:", 80},
      {"host:8o", "host:8o", 80},
      {":8080", ":8080", 80},
  };
  for (const auto& c : cases) {
    ServerAddress server = ParseServerAddress(c.value, "default.example");
    EXPECT_EQ(server.host, c.host) << c.value;
    EXPECT_EQ(server.port, c.port) << c.value;
  }
}

using State = CHttpReply::State;

// A reply taken in pieces of `piece` bytes (0: whole), then the connection's end.
CHttpReply Taken(const std::string& bytes, size_t piece, size_t maxBody, bool end) {
  CHttpReply reply(maxBody);
  if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
  for (size_t at = 0; at < bytes.size(); at += piece) reply.Take(bytes.data() + at, std::min(piece, bytes.size() - at));
  if (end) reply.End();
  return reply;
}

TEST(HttpReply, StatusHeadAndBodyWithinBounds) {
  const std::string flood = "HTTP/1.1 200 OK\r\n" + std::string(8200, 'X') + "\r\n\r\nbody";
  const std::string justFits = "HTTP/1.0 200 OK\r\nX: " + std::string(8192 - 20, 'a') + "\r\n\r\nok";
  const struct {
    std::string bytes;
    bool end;  // the server closed the connection
    size_t maxBody;
    State state;
    int status;
    std::string body;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 100, State::Complete, 200, "hello"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more", false, 100, State::Complete, 200, "hello"},
      {"HTTP/1.0 200 OK\r\n\r\nuntil the end", true, 100, State::Complete, 200, "until the end"},
      {"HTTP/1.0 200 OK\r\n\r\nuntil the end", false, 100, State::Body, 200, "until the end"},
      {"HTTP/1.0 200 OK\n\nbare line feeds", true, 100, State::Complete, 200, "bare line feeds"},
      {"HTTP/1.1 404 Not Found\r\ncontent-length: 3\r\n\r\nno!", false, 100, State::Complete, 404, "no!"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, 100, State::Refused, 200, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", false, 100, State::Refused, 200, ""},
      {"HTTP/1.0 200 OK\r\n\r\n" + std::string(101, 'b'), true, 100, State::Refused, 200, ""},
      {"HTTP/1.0 200 OK\r\n\r\n" + std::string(100, 'b'), true, 100, State::Complete, 200, std::string(100, 'b')},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", true, 100, State::Refused, 200, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", true, 100, State::Refused, 200, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true, 100, State::Refused, 0, ""},  // head never ended
      {"<html>no status</html>\r\n\r\n", true, 100, State::Refused, -1, ""},
      {"HTTP/1.1 20 OK\r\n\r\n", true, 100, State::Refused, -1, ""},
      {flood, false, 100, State::Refused, 0, ""},  // a head of more than 8 KB
      {justFits, true, 100, State::Complete, 200, "ok"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
      SCOPED_TRACE(c.bytes.substr(0, 60) + " in pieces of " + std::to_string(piece));
      CHttpReply reply = Taken(c.bytes, piece, c.maxBody, c.end);
      EXPECT_EQ(static_cast<int>(reply.GetState()), static_cast<int>(c.state));
      if (c.state != State::Refused || c.status > 0) {
        EXPECT_EQ(reply.Status(), c.status);
      }
      EXPECT_EQ(reply.Body(), c.body);
    }
  }
}

// Header lines without end are refused as soon as the head passes its bound,
// and none of them is kept.
TEST(HttpReply, AHeaderFloodIsRefusedAtItsBound) {
  CHttpReply reply(64 * 1024);
  const std::string start = "HTTP/1.1 200 OK\r\n";
  reply.Take(start.data(), start.size());
  const std::string line = "X-Flood: and on and on\r\n";
  size_t sent = start.size();
  while (reply.GetState() == State::Head && sent < 1000000) {
    reply.Take(line.data(), line.size());
    sent += line.size();
  }
  EXPECT_EQ(static_cast<int>(reply.GetState()), static_cast<int>(State::Refused));
  EXPECT_GT(sent, 8192u);
  EXPECT_LT(sent, 8192u + 2 * line.size());
}

}  // namespace
}  // namespace dw
