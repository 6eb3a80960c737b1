// SPDX-License-Identifier: MIT
// A batch's list, its session's records and its tally, with literal texts.
#include <gtest/gtest.h>

#include "BatchList.h"
#include "BatchSession.h"
#include "JsonFields.h"

namespace dw {
namespace {

// Pins down batch list parsing, JSON field reading and the batch session, comparing results with
// literal strings and codes. A session is used in two ways: LoadRecords supplies what StateOf,
// LastRecord and SameSectorsAs answer from, while Count and StopBySignal feed ExitStatus and
// SummaryLines. The table-driven tests build a new list or session per case, so no result carries
// over. The JSON test instead reuses one object for its malformed inputs, after a successful
// parse.
struct ListCase {
  const char* what;
  std::string text;
  std::vector<std::string> disks;   // "ID|description|line"
  // Empty also means that Parse must return 0; otherwise it must return -1.
  std::vector<std::string> errors;
};

std::vector<std::string> Shown(const CBatchList& list) {
  std::vector<std::string> shown;
  for (const BatchDisk& disk : list.Disks())
    shown.push_back(disk.id + "|" + disk.description + "|" + std::to_string(disk.line));
  return shown;
}

TEST(BatchListTest, Lines) {
  // This text and the ID below are each one over their limits of 255 bytes and 64 characters.
  const std::string longText(256, 'x');
  const std::string longId(65, 'a');
  const ListCase cases[] = {
      {"IDs, tabs, comments, blanks and dashes", "# box 3\nD1\tTax records\n\n  \t\n-\n  # note\nD2\tLetters\tto Anna\n",
       {"D1|Tax records|2", "D2|Letters\tto Anna|7"}, {}},
      {"Windows line ends and a byte-order mark", "\xEF\xBB\xBF" "D1\tTax\r\nD2\tFun\r\n", {"D1|Tax|1", "D2|Fun|2"}, {}},
      {"an ID alone, and the last line without its newline", "disk_1.a+b\nD-2\tLast", {"disk_1.a+b||1", "D-2|Last|2"}, {}},
      {"a space in place of the tab", "D1 Tax records\n", {}, {"box.txt:1: the ID 'D1 Tax records' holds a space (the ID and the description are separated by a tab)"}},
      {"a slash", "../etc/x\tbad\n", {}, {"box.txt:1: the ID '../etc/x' begins with '.'"}},
      {"an option's dash", "-r\tbad\n", {}, {"box.txt:1: the ID '-r' begins with '-'"}},
      {"characters no file name may safely hold", "a/b\tx\nc:d\ty\n", {},
       {"box.txt:1: the ID 'a/b' holds a character no file name may safely hold (letters, digits and ._+- only)",
        "box.txt:2: the ID 'c:d' holds a character no file name may safely hold (letters, digits and ._+- only)"}},
      {"no ID before the tab", "\tonly a description\n", {}, {"box.txt:1: no ID before the tab"}},
      {"an ID too long", longId + "\tx\n", {}, {"box.txt:1: the ID is longer than 64 characters"}},
      {"a description too long", "D1\t" + longText + "\n", {},
       {"box.txt:1: the description is longer than 255 bytes, more than an image's trailer keeps"}},
      {"an ID twice, in another case", "D1\ta\nD2\tb\nd1\tc\n", {"D1|a|1", "D2|b|2"},
       {"box.txt:3: the ID 'd1' is already on line 1"}},
      {"nothing listed", "# only a comment\n\n", {}, {"box.txt: no disk listed"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    CBatchList list;
    // A failed parse still keeps the good lines: with D1, D2 and d1, the result is -1 but D1 and
    // D2 stay listed, since IDs are compared without regard to case.
    EXPECT_EQ(list.Parse(c.text, "box.txt"), c.errors.empty() ? 0 : -1);
    EXPECT_EQ(Shown(list), c.disks);
    EXPECT_EQ(list.Errors(), c.errors);
  }
}

TEST(JsonFieldsTest, ReadsARecordBack) {
  CJsonFields fields;
  // The "]}" inside the array's string must not end the array early, or the fields after it would
  // be lost.
  ASSERT_EQ(fields.Parse("{\"time\": \"2026-12-30T10:00:00Z\", \"id\": \"D\\u00e9 \\\"1\\\"\", \"command_line\": "
                         "[\"a\", \"]}\"], \"first_difference\": {\"cylinder\": 1}, \"sha256\": null, "
                         "\"exit_status\": 3, \"seconds\": 1.5, \"ok\": true}"),
            0);
  EXPECT_EQ(fields.String("id"), "D\xC3\xA9 \"1\"");
  EXPECT_EQ(fields.Number("exit_status", -1), 3);
  // A null field reads as empty text, so only Has tells it from a missing one.
  EXPECT_EQ(fields.String("sha256"), "");
  EXPECT_TRUE(fields.Has("sha256"));
  EXPECT_EQ(fields.Number("seconds", -1), -1);  // not a whole number
  // Keys of a nested object are not lifted to the top level.
  EXPECT_FALSE(fields.Has("cylinder"));
  for (const char* bad : {"", "{", "{\"id\": \"D1\"", "{\"id\": \"D1\"} x", "{\"id\" \"D1\"}", "{\"id\": tru}",
                          "{\"id\": \"D1\", }", "[1]"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(fields.Parse(bad), -1);
  }
}

// The strings go in unescaped, so a caller must pass backslashes already doubled for JSON. A null
// sha is written as a bare null, without quotes.
std::string Record(const char* id, const char* image, const char* sha, int status, int unreadable = 0) {
  return std::string("{\"time\": \"2026-12-30T10:00:00Z\", \"id\": \"") + id + "\", \"image\": \"" + image +
         "\", \"sha256\": " + (sha ? std::string("\"") + sha + "\"" : "null") +
         ", \"unreadable_sectors\": " + std::to_string(unreadable) + ", \"exit_status\": " + std::to_string(status) + "}\n";
}

TEST(BatchSessionTest, StatesFromTheLastRecordOfEachId) {
  CBatchSession session;
  const std::string records = Record("D1", "/box/D1.img", "aa", 0) + Record("D2", "/box/D2.img", "bb", 3, 7) +
                              Record("D3", "/box/D3.img", "cc", 0) + Record("D3", "/box/D3.img", nullptr, 1) +
                              "not a record\n" + Record("D4", "/box/D4.imz", "dd", 0) +
                              Record("W1", "C:\\\\box\\\\W1.img", "ee", 0) +  // the Windows program's record
                              "{\"id\": \"D5\", \"exit_stat";  // cut short by a crash
  // The result counts the unreadable lines, here the plain text and the cut-off D5. Loading goes
  // on past a bad line, as D4 and W1 come after the first one.
  EXPECT_EQ(session.LoadRecords(records), 2);
  EXPECT_EQ(session.StateOf("D1", "D1.img", true), DiskState::Done);
  EXPECT_EQ(session.StateOf("D1", "D1.img", false), DiskState::ToRead);  // its image is gone
  EXPECT_EQ(session.StateOf("D2", "D2.img", true), DiskState::WithLosses);
  EXPECT_EQ(session.LastRecord("D2")->unreadable, 7);
  EXPECT_EQ(session.StateOf("D3", "D3.img", true), DiskState::ToRead);  // failed when read again
  EXPECT_EQ(session.StateOf("D4", "D4.img", true), DiskState::ToRead);  // read in another form
  EXPECT_EQ(session.StateOf("D5", "D5.img", true), DiskState::ToRead);
  // The recorded path has backslashes, yet its last part must still match W1.img.
  EXPECT_EQ(session.StateOf("W1", "W1.img", true), DiskState::Done);
  EXPECT_EQ(session.SameSectorsAs("D9", "aa"), "D1");
  // A disk is not reported as a duplicate of itself.
  EXPECT_EQ(session.SameSectorsAs("D1", "aa"), "");
  EXPECT_EQ(session.SameSectorsAs("D9", "cc"), "");  // D3's last read failed
  EXPECT_EQ(session.SameSectorsAs("D9", "bb"), "D2");
  // An empty checksum matches nothing, although D3's last record holds null.
  EXPECT_EQ(session.SameSectorsAs("D9", ""), "");
}

struct StatusCase {
  std::vector<DiskResult> results;
  // 0 means that no signal stopped the batch.
  int signal;
  int status;
};

TEST(BatchSessionTest, TheWorstOfTheDisks) {
  using R = DiskResult;
  // The worst result is not the highest number: refused (4) outranks failed (1), which outranks
  // losses (3). A signal overrides them all with 128 plus its number, so 15 gives 143 even after a
  // refusal, and 2 gives 130 with no disk counted.
  const StatusCase cases[] = {
      {{R::Done, R::DoneEarlier, R::Skipped, R::NotRead}, 0, 0},
      {{R::Done, R::WithLosses, R::Done}, 0, 3},
      {{R::WithLosses, R::Failed, R::Done}, 0, 1},
      {{R::Failed, R::Refused, R::WithLosses}, 0, 4},
      {{R::Refused, R::Failed}, 0, 4},
      {{R::Skipped, R::Skipped}, 0, 0},
      {{R::Done, R::Refused, R::NotRead}, 15, 143},
      {{}, 2, 130},
  };
  for (const StatusCase& c : cases) {
    CBatchSession session;
    for (size_t i = 0; i < c.results.size(); ++i) session.Count("D" + std::to_string(i), c.results[i]);
    if (c.signal) session.StopBySignal(c.signal);
    EXPECT_EQ(session.ExitStatus(), c.status);
  }
}

// DoneEarlier counts as done and Refused as failed, so the nine disks split into 2 + 2 + 1 + 2 +
// 2. Disks with losses get a line each to carry their map, while failed and unread ones share a
// line per group in the order counted.
TEST(BatchSessionTest, Summary) {
  CBatchSession session;
  session.Count("D1", DiskResult::DoneEarlier);
  session.Count("D2", DiskResult::WithLosses);
  session.Count("D3", DiskResult::Skipped);
  session.Count("D4", DiskResult::Failed);
  session.Count("D5", DiskResult::Done);
  session.Count("D6", DiskResult::Refused);
  session.Count("D7", DiskResult::WithLosses);
  session.Count("D8", DiskResult::NotRead);
  session.Count("D9", DiskResult::NotRead);
  const std::vector<std::string> expected = {
      "batch into box: 9 disks listed: 2 done, 2 with losses, 1 skipped, 2 failed, 2 not read",
      "with losses: D2 (map: box/D2.img.map)",
      "with losses: D7 (map: box/D7.img.map)",
      "skipped: D3",
      "failed: D4 D6",
      "not read: D8 D9",
  };
  // The map paths come from the caller, keyed by ID; Count is given none.
  EXPECT_EQ(session.SummaryLines("box", {{"D2", "box/D2.img.map"}, {"D7", "box/D7.img.map"}}), expected);
}

}  // namespace
}  // namespace dw
