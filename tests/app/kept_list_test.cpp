// The list file and the decisions around it, without a core: what is
// stored and read back, what counts as damaged, what a start does with the
// file it finds, how a row comes back, and when a change is written.
#include "app/core/kept_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexmora::test {
namespace {

using namespace std::chrono_literals;

// Every field away from a new entry's value, so a field the file forgets
// shows as a difference.
TOutFileSet EveryFieldChanged(const std::string& fileName) {
  // Starts from a new entry and assigns field by field. A field of TOutFileSet left out here keeps
  // its default, and the round trip below would then pass even if the file never stored it, so a
  // new field needs a line here too.
  TOutFileSet entry;
  entry.FileName = fileName;
  entry.OutputFileName = "renamed output.mp4";
  entry.cbxProfile1ItemIndex = 3;
  entry.cbxProfile2ItemIndex = 7;
  entry.trcPreviewSelStart = 1'500'000;
  // This is 2^53 + 1. A reader that went through a double would bring it back as 9007199254740992,
  // and the comparison of the lists would fail.
  entry.trcPreviewSelEnd = 9'007'199'254'740'993;  // beyond what a double holds exactly
  entry.StartPositionFrames = -42;
  entry.chkCutClipChecked = true;
  entry.grpNormItemIndex = 2;
  entry.grpAspectRatioItemIndex = 4;
  entry.chkAudioVolumeChecked = true;
  entry.edtAudioVolumeText = "512";
  entry.chkCropChecked = true;
  entry.edtCropTopText = "12";
  entry.edtCropBottomText = "24";
  entry.edtCropLeftText = "36";
  entry.edtCropRightText = "48";
  entry.chkPadChecked = true;
  entry.edtPadTopText = "50";
  entry.edtPadBottomText = "62";
  entry.edtPadLeftText = "74";
  entry.edtPadRightText = "86";
  entry.chkVertFlipChecked = true;
  entry.chkHoriFlipChecked = true;
  entry.chkNegateChecked = true;
  entry.chkScaleChecked = true;
  entry.chkRotateChecked = true;
  entry.chkSetPTSChecked = true;
  entry.edtScaleText = "640:480";
  entry.edtRotateText = "90";
  entry.edtSetPTSText = "2*PTS";
  entry.chkAddImageChecked = true;
  // The byte ff is never valid in UTF-8, so this text field needs the same care as a file name and
  // cannot simply be put into the JSON as it stands.
  entry.edtImageFileText = "/pictures/logo\xff.png";
  entry.sEdAddImageLeftValue = -20;
  entry.sEdAddImageTopValue = 30;
  entry.btnTransparentColorColorValue = 0x00123456;
  entry.edtAlphaBlendValue = 255;
  entry.chkHookTxtChecked = true;
  // Blanks at both ends, a line break, quotes and a backslash show whether the text is trimmed or
  // wrongly escaped on its way through the file.
  entry.edtHookTxtText = "  two\nlines \"quoted\" \\ ";
  entry.sEdAddTextLeftValue = 40;
  entry.sEdAddTextTopValue = -50;
  entry.TextFontDalog = {"DejaVu Sans", 22, 0x000000FF, TFontStyles{fsItalic, fsUnderline, fsStrikeOut}};
  entry.chkCopyTimestampChecked = true;
  return entry;
}

// Writes a list to text, parses that text and compares the two lists, so writer and reader are
// checked against each other. The text searches at the end pin the written form as well, which a
// round trip alone would not notice changing.
TEST(KeptListFile, EveryFieldAndNameOfAnyBytesComesBackAsItWas) {
  TKeptList list;
  list.Closed = true;
  // Names a file system takes: bytes that are no UTF-8, a line break, blanks
  // at both ends, a colon, a quote, a backslash, text of other scripts.
  const std::vector<std::string> names{"/videos/plain.flv",        "/videos/\xff\xfe latin1 \xe9t\xe9.flv",
                                       "/videos/line\nbreak.flv",  "/videos/ spaced .flv",
                                       "/videos/a:b\"c\\d.flv",    "/videos/\xe5\xbd\xb1\xe7\x89\x87.flv",
                                       "/videos/\xc3\x28 broken.flv"};
  const TKeptRowState states[] = {TKeptRowState::Done, TKeptRowState::Running, TKeptRowState::Waiting};
  // The seven names cycle through the three states: rows 0, 3 and 6 are done, 1 and 4 running, 2
  // and 5 waiting. The folder literal is split after \x80 because a hex escape swallows every hex
  // digit that follows, and the f of folder is one.
  for (std::size_t i = 0; i < names.size(); ++i)
    list.Rows.push_back({EveryFieldChanged(names[i]), "/out/\x80" "folder/", states[i % 3]});
  // One row stays at the defaults, so values equal to those of a new entry make the trip too. It
  // still needs a file name, since an entry without one counts as damaged.
  list.Rows.push_back({TOutFileSet{}, "/out/", TKeptRowState::Waiting});
  list.Rows.back().Entry.FileName = "/videos/defaults.flv";

  const std::string text = KeptListText(list);
  // The second argument is only the name used in the reason for damage; the bytes to parse are the
  // first.
  const TKeptListReading read = ParseKeptList(text, "list.json");
  ASSERT_EQ(read.State, TKeptListFile::Read) << read.Problem;
  EXPECT_EQ(read.List, list);
  // A person can read it: UTF-8 names stand as they are.
  EXPECT_NE(text.find("\"FileName\": \"/videos/plain.flv\""), std::string::npos) << text;
  // These searches include the blank after the colon, so a change in the spacing of the JSON fails
  // here although the file would still read back.
  EXPECT_NE(text.find("\"state\": \"done\""), std::string::npos);
  EXPECT_NE(text.find("\"version\": 1"), std::string::npos);
}

// The expected entry is a new one with just the two stored fields set, so comparing whole entries
// covers every field the text leaves out.
TEST(KeptListFile, AFieldTheFileDoesNotHoldKeepsTheValueOfANewEntry) {
  const TKeptListReading read = ParseKeptList(
      R"({"format": "Vexmora conversion list", "version": 1, "closed": false,
          "rows": [{"state": "waiting", "folder": "/out/", "entry": {"FileName": "/in/a.flv", "chkCropChecked": true}}]})",
      "list.json");
  ASSERT_EQ(read.State, TKeptListFile::Read) << read.Problem;
  // Stops the test here if the count is wrong, because the next check reads Rows[0].
  ASSERT_EQ(read.List.Rows.size(), 1u);
  TOutFileSet expected;
  expected.FileName = "/in/a.flv";
  expected.chkCropChecked = true;
  EXPECT_EQ(read.List.Rows[0].Entry, expected);
}

// Each case is a text with a fault of its own. The reading must say Damaged, name the file and the
// reason, hand back the bytes unchanged and hold no rows.
TEST(KeptListFile, AnythingButAWholeListOfThisVersionIsDamaged) {
  // The head ends with the opening bracket of the rows, so a case adds its row and closes with
  // "]}". The case with rows that are no list cuts that bracket off again and puts "{}" in its
  // place.
  const std::string head = R"({"format": "Vexmora conversion list", "version": 1, "closed": false, "rows": [)";
  const std::string row = R"({"state": "done", "folder": "/out/", "entry": {"FileName": "/in/a.flv"}})";
  const std::string whole = head + row + "]}";
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Problem;  // part of the reason given
  };
  // Reasons count rows from 1, so the first row is "row 1". The 64 zero bytes come from the count
  // constructor, as a literal would end at its first zero. The index 4294967296 is 2^32, one more
  // than 32 bits can hold.
  const std::vector<Case> cases{
      {"cut off by a power cut", whole.substr(0, whole.size() / 2), "at byte"},
      {"zero bytes of a crashed write", std::string(64, '\0'), "at byte"},
      {"empty", "", "at byte"},
      {"another program's JSON", R"({"items": []})", "no Vexmora conversion list"},
      {"a newer version", R"({"format": "Vexmora conversion list", "version": 2, "rows": []})", "version"},
      {"rows that are no list", head.substr(0, head.size() - 1) + "{}}", "rows is no list"},
      {"an unknown state", head + R"({"state": "half", "folder": "/out/", "entry": {"FileName": "/a"}}]})",
       "row 1 state"},
      {"a row without its entry", head + R"({"state": "done", "folder": "/out/"}]})", "row 1 entry is missing"},
      {"an entry without its file", head + R"({"state": "done", "folder": "/", "entry": {}}]})", "FileName is missing"},
      {"a number in a text", head + R"({"state": "done", "folder": 5, "entry": {"FileName": "/a"}}]})",
       "row 1 folder is no text"},
      {"a broken base64 name", head + R"({"state": "done", "folder": "/", "entry": {"FileName": {"base64": "*"}}}]})",
       "no base64"},
      {"a text in a switch", head + R"({"state": "done", "folder": "/", "entry": {"FileName": "/a", "chkPadChecked": "1"}}]})",
       "chkPadChecked is neither true nor false"},
      {"a fraction in an index", head + R"({"state": "done", "folder": "/", "entry": {"FileName": "/a", "grpNormItemIndex": 1.5}}]})",
       "grpNormItemIndex is no whole number"},
      {"an index beyond 32 bits", head + R"({"state": "done", "folder": "/", "entry": {"FileName": "/a", "cbxProfile1ItemIndex": 4294967296}}]})",
       "cbxProfile1ItemIndex is no whole number in range"},
      {"an unknown font style", head + R"({"state": "done", "folder": "/", "entry": {"FileName": "/a", "TextFontDalog": {"Name": "x", "Size": 9, "Color": 0, "Style": ["wavy"]}}}]})",
       "unknown style"},
      {"the closed mark as a number", R"({"format": "Vexmora conversion list", "version": 1, "closed": 0, "rows": []})",
       "closed is neither true nor false"},
  };
  // The unbroken text has to read first. Otherwise a mistake in the shared head could make the
  // cases below look damaged for the wrong reason.
  ASSERT_EQ(ParseKeptList(whole, "list.json").State, TKeptListFile::Read);
  for (const Case& c : cases) {
    const TKeptListReading read = ParseKeptList(c.Bytes, "/config/list.json");
    EXPECT_EQ(read.State, TKeptListFile::Damaged) << c.Name;
    EXPECT_NE(read.Problem.find("/config/list.json is damaged: "), std::string::npos) << c.Name << ": " << read.Problem;
    EXPECT_NE(read.Problem.find(c.Problem), std::string::npos) << c.Name << ": " << read.Problem;
    EXPECT_EQ(read.Bytes, c.Bytes) << c.Name;  // what is set aside
    // Damage in one place discards the whole list, so no caller can restore a part of it by
    // mistake.
    EXPECT_TRUE(read.List.Rows.empty()) << c.Name;
  }
}

// The cases fix an order of precedence. A list kept by another program is left alone, even a
// damaged one. Next, a damaged or unreadable file is set aside whether keeping is on or not. A
// list without rows starts empty. An open list with rows is asked about, and a closed one comes
// back only with keeping on: two rows, closed, keeping off gives StartEmpty.
TEST(KeptListDecisions, WhatAStartDoesWithTheFileItFinds) {
  // The rows are default ones, since only their number matters to these cases.
  const auto found = [](TKeptListFile state, bool closed, std::size_t rows) {
    TKeptListReading reading;
    reading.State = state;
    reading.List.Closed = closed;
    reading.List.Rows.resize(rows);
    return reading;
  };
  using enum TListAtStart;
  struct Case {
    const char* Name;
    TKeptListReading Found;
    bool Keep;
    bool KeptByAnother;
    TListAtStart Expected;
  };
  const std::vector<Case> cases{
      {"no file: the first start, or a clean end without keeping", found(TKeptListFile::Missing, false, 0), false,
       false, StartEmpty},
      {"no file, keeping on", found(TKeptListFile::Missing, false, 0), true, false, StartEmpty},
      {"left open with files: a crash, a kill, a power cut", found(TKeptListFile::Read, false, 3), false, false, Ask},
      {"left open, keeping on: still asked", found(TKeptListFile::Read, false, 3), true, false, Ask},
      {"left open with no file listed: nothing to ask", found(TKeptListFile::Read, false, 0), false, false,
       StartEmpty},
      {"closed, keeping on: back without a question", found(TKeptListFile::Read, true, 2), true, false, Restore},
      {"closed, keeping switched off since", found(TKeptListFile::Read, true, 2), false, false, StartEmpty},
      {"closed and empty, keeping on", found(TKeptListFile::Read, true, 0), true, false, StartEmpty},
      {"damaged", found(TKeptListFile::Damaged, false, 0), true, false, SetAside},
      {"unreadable", found(TKeptListFile::Unreadable, false, 0), false, false, SetAside},
      {"another program keeps it", found(TKeptListFile::Read, false, 3), true, true, NotKept},
      {"another program keeps it, damaged or not", found(TKeptListFile::Damaged, false, 0), true, true, NotKept},
  };
  for (const Case& c : cases) EXPECT_EQ(ListAtStart(c.Found, c.Keep, c.KeptByAnother), c.Expected) << c.Name;
}

TEST(KeptListDecisions, OnlyADoneRowWhoseOutputIsStillThereComesBackDone) {
  struct Case {
    TKeptRowState Stored;
    bool OutputExists;
    bool Done;
  };
  // All six pairs of state and output are listed, and just one gives true. An existing output
  // alone is not enough, because only a done row vouches for it.
  const std::vector<Case> cases{
      {TKeptRowState::Done, true, true},
      {TKeptRowState::Done, false, false},      // deleted since: converted again
      {TKeptRowState::Running, true, false},    // interrupted: the file there is someone else's or old
      {TKeptRowState::Running, false, false},
      {TKeptRowState::Waiting, true, false},
      {TKeptRowState::Waiting, false, false},
  };
  // A scoped enum has no stream output of its own, so the state is printed as its number.
  for (const Case& c : cases)
    EXPECT_EQ(RestoredAsDone(c.Stored, c.OutputExists), c.Done)
        << static_cast<int>(c.Stored) << " " << c.OutputExists;
}

// The delay is 1000 ms less the time since the last write, and never below zero: 250 ms leaves 750
// ms, 1001 ms leaves nothing. A negative time needs its own rule, as plain subtraction would turn
// -5 ms into a wait of 1005 ms.
TEST(KeptListDecisions, AChangeWaitsOnlyForTheRestOfTheSecondSinceTheLastWrite) {
  struct Case {
    std::chrono::steady_clock::duration Since;
    std::chrono::milliseconds Delay;
  };
  const std::vector<Case> cases{
      {0ms, 1000ms},   {1ms, 999ms},    {250ms, 750ms}, {999ms, 1ms},
      {1000ms, 0ms},   {1001ms, 0ms},   {1h, 0ms},      // never written counts as long ago
      {-5ms, 0ms},                                       // a clock that went back holds nothing up
  };
  for (const Case& c : cases)
    EXPECT_EQ(WriteDelay(c.Since), c.Delay) << std::chrono::duration_cast<std::chrono::milliseconds>(c.Since).count();
}

}  // namespace
}  // namespace vexmora::test
