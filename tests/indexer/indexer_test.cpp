// The indexer over the fake platform: VANTO.IDX byte for byte against file bases
// written by the RA writer, the three failed checks, and the screen it leaves.
#include "indexer/indexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_exit.h"
#include "records/ra_records.h"
#include "support/fake_platform.h"
#include "support/host_texts.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The messages are kept as the screen gets them, in single bytes: FE is the square that the built
// program's standard error shows as U+25A0.
const std::string kRaMissing = "\xFE Fehler - Die RA-Environment-Variable muss gesetzt sein";
const std::string kFileBaseMissing = "\xFE Fehler - Die Filebase konnte nicht gefunden werden";
const std::string kRaWhy =
    "vantoidx: RA is not set: it names RA's system directory, which holds CONFIG.RA";
// ProgressRow writes its values into the gaps of this text by fixed offsets, so a change in its
// spacing moves every one of them.
const std::string kHeader =
    " Area       -              - Gesamt -           Bytes in       Files";
// Eleven bytes cannot be a whole number of 8-byte index records, so an index that was written anew
// never compares equal to this one.
const Bytes kOldIndex = {'o', 'l', 'd', ' ', 'i', 'n', 'd', 'e', 'x', 0, 0xFF};

// Watches every open and can make a header file shrink under the walk or the index
// replacement fail.
class WatchedPlatform : public FakePlatform {
 public:
  // Paths exactly as they were handed to DosOpen, failed opens included, in the order of the
  // calls.
  std::vector<std::string> opened;
  // Compared as text with the path given to DosOpen, so it must be spelled as the indexer spells
  // it, mixed separators included; empty turns the effect off.
  std::string shrinking;    // a path whose size is reported one record larger
  // Any value but 0 is returned by DosReplaceFile in place of the replacement, and the file on
  // disk is not touched.
  int replace_error = 0;

  // The path is noted before the open is tried, so a probe for a missing file is seen too. Only a
  // successful open ties its handle to the path, and a handle given out again takes the newer
  // path.
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    opened.push_back(path);
    int error = FakePlatform::DosOpen(path, mode, handle);
    if (error == dos::kOk) paths_[handle] = path;
    return error;
  }
  int DosFileSize(DosHandle handle, uint32_t& size) override {
    int error = FakePlatform::DosFileSize(handle, size);
    // One record more than the file holds makes the walk read past its real end, as if the file
    // had been cut after its size was taken. The test for empty matters: an unknown handle looks
    // up as an empty path, which would otherwise equal an unset `shrinking`.
    if (!shrinking.empty() && paths_[handle] == shrinking) size += kFileHeaderRecordSize;
    return error;
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override {
    if (replace_error != 0) return replace_error;
    return FakePlatform::DosReplaceFile(path, content);
  }

 private:
  // DosFileSize is given only a handle; this map leads back to the path it was opened by.
  std::map<DosHandle, std::string> paths_;
};

// Joins the encoded records with nothing before or between them, which is the whole content of an
// FDB<n>.HDR. The sizes are signed, so a case can also give negative ones.
Bytes Headers(const std::vector<std::pair<std::string, int32_t>>& records) {
  Bytes bytes;
  for (const auto& [name, size] : records) {
    Bytes record = EncodeFileHeader(name, size);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// The expected VANTO.IDX: per area a 32-bit file count, then a 32-bit byte total, low byte first.
// {2, 1024} becomes 02 00 00 00 00 04 00 00.
Bytes Index(const std::vector<AreaStats>& records) {
  Bytes bytes;
  for (const AreaStats& stats : records) {
    auto record = EncodeAreaStats(stats);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// An RA installation whose file base holds exactly the given header files.
struct IndexerFixture {
  // Declared before `ra`, which is built from its path; members are initialized in this order and
  // destroyed in reverse.
  TempDir temp;
  RaInstallation ra{temp.path()};
  WatchedPlatform platform;

  // Leaves an installation that passes the RA and CONFIG.RA checks but has no header files yet. A
  // test that wants the walk to start must write area 1 itself.
  IndexerFixture() {
    ra.Write();
    fs::create_directories(HeaderDir());
    platform.environment["RA"] = ra.RaDir().string();
  }
  fs::path HeaderDir() const { return ra.FileBaseDir() / "HDR"; }
  fs::path IndexPath() const { return ra.HomeDir() / "VANTO.IDX"; }
  // The area number goes into the name without leading zeros, and the walk starts at 1: area 1 is
  // FDB1.HDR.
  void WriteHeader(int area, const Bytes& bytes) const {
    WriteBytes(HeaderDir() / ("FDB" + std::to_string(area) + ".HDR"), bytes);
  }
  // Gives one status for both ways out: the value RunIndexer returns, or the one carried by the
  // ProgramExit it throws. Catching the exit here lets a test go on to look at the screen and the
  // files. The home directory is passed with its separator at the end.
  int Run() {
    try {
      return RunIndexer(platform, ra.HomeDir().string() + "/");
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
  }
  // Columns and rows count from 1 as on a DOS screen, the arrays from 0: Cell(3, 2) is
  // cells[1][2].
  const ScreenCell& Cell(int column, int row) const {
    return platform.screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
  }
};

// Fills to the 80 columns of a row, and cuts longer text to them. One byte is one cell, so the
// length in bytes is the width.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Row 6 as the walk leaves it: the header with the values written into it.
std::string ProgressRow(const std::string& area, const std::string& name,
                        const std::string& total, const std::string& count) {
  // Each value overwrites as many characters as it has, so the row stays 80 long, and callers pass
  // the values already padded on the left. The total starts at offset 38 and usually takes nine
  // characters; the ten of "-294967296" end at 47, right before "Bytes in" at 48.
  std::string row = Padded(kHeader);
  row.replace(5, area.size(), area);
  row.replace(14, name.size(), name);
  row.replace(38, total.size(), total);
  row.replace(57, count.size(), count);
  return row;
}

// Every case runs the whole indexer on real files and compares the complete index, so a missing,
// extra or misplaced record fails it.
TEST(IndexerWalk, IndexHoldsOneRecordPerHeaderFileUpToTheFirstMissing) {
  Bytes many;
  uint32_t many_total = 0;
  for (int32_t i = 1; i <= 1100; ++i) {  // more than two read blocks
    Bytes record = EncodeFileHeader(std::string("F").append(std::to_string(i)), i);
    many.insert(many.end(), record.begin(), record.end());
    many_total += static_cast<uint32_t>(i);
  }
  Bytes four_hundred = Headers({{"A.ZIP", 7}, {"B.ZIP", 8}});
  // Twelve bytes are less than a record: 400 - 12 leaves two records of 194 bytes each, and the
  // total stays 7 + 8 = 15.
  four_hundred.insert(four_hundred.end(), 12, 0xFF);

  struct Case {
    std::string name;
    std::map<int, Bytes> headers;
    // Areas whose header name is taken by a directory instead of a file.
    std::set<int> directories;
    Bytes expected;
  };
  // Totals are kept modulo 2^32. 0x7FFFFFFF + 2 is 0x80000001, stored as 01 00 00 80; two sizes of
  // -1 and two of 0x7FFFFFFF add up to 4294967292, which is -4 as a signed number. Two cases spell
  // their bytes out, so the byte order is checked without the encoder that Index uses. In the
  // first case area 5 is left out because area 4 is missing.
  const std::vector<Case> cases = {
      {"a gap after three areas; each area counts from 0",
       {{1, Headers({{"A", 10}})},
        {2, Headers({{"B", 20}, {"C", 5}})},
        {3, Headers({{"D", 30}})},
        {5, Headers({{"E", 40}})}},
       {},
       Index({{1, 10}, {2, 25}, {1, 30}})},
      {"two zips give 2 files of 1024 bytes",
       {{1, Headers({{"A.ZIP", 1000}, {"B.ZIP", 24}})}},
       {},
       {0x02, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}},
      {"an empty header file", {{1, {}}, {2, Headers({{"X", 5}})}}, {}, Index({{0, 0}, {1, 5}})},
      {"400 bytes hold two records, the rest is ignored", {{1, four_hundred}}, {},
       Index({{2, 15}})},
      {"the sum wraps past 2^31",
       {{1, Headers({{"BIG", 0x7FFFFFFF}, {"ONE", 2}})}},
       {},
       {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80}},
      {"negative sizes wrap past 2^32",
       {{1, Headers({{"A", -1}, {"B", -1}, {"C", 0x7FFFFFFF}, {"D", 0x7FFFFFFF}})}},
       {},
       Index({{4, -4}})},
      {"records across read blocks", {{1, many}}, {},
       Index({{1100, static_cast<int32_t>(many_total)}})},
      {"a header file that is a directory ends the walk",
       {{1, Headers({{"A", 1}})}, {3, Headers({{"C", 3}})}},
       {2},
       Index({{1, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexerFixture f;
    for (const auto& [area, bytes] : c.headers) f.WriteHeader(area, bytes);
    for (int area : c.directories)
      fs::create_directories(f.HeaderDir() / ("FDB" + std::to_string(area) + ".HDR"));
    // An index is already there, so the comparison also shows that it is replaced and not added
    // to.
    WriteBytes(f.IndexPath(), kOldIndex);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(ReadBytes(f.IndexPath()), c.expected);
    EXPECT_TRUE(f.platform.messages.empty());
  }
}

TEST(IndexerWalk, StopsAtTheFirstMissingHeaderWithoutLookingFurther) {
  IndexerFixture f;
  f.WriteHeader(1, Headers({{"A", 1}}));
  f.WriteHeader(3, Headers({{"C", 3}}));
  ASSERT_EQ(f.Run(), 0);
  // The indexer puts a backslash after the file-base path even where that ends in a slash, hence
  // both here. The prefix is compared as text; another spelling would match no open at all.
  const std::string base = f.ra.FileBaseDir().string() + "/\\HDR\\FDB";
  std::vector<std::string> headers;
  for (const std::string& path : f.platform.opened)
    if (path.starts_with(base)) headers.push_back(path.substr(base.size()));
  // FDB1 once for the check and once for the walk; FDB10 follows FDB2 in no guess.
  EXPECT_EQ(headers, (std::vector<std::string>{"1.HDR", "1.HDR", "2.HDR"}));
}

TEST(IndexerWalk, FindsLowerCaseDirectoriesAndFilesAsDosWould) {
  IndexerFixture f;
  // The fixture has already made an upper-case HDR. Left in place, it would match the name the
  // indexer asks for, and on a host that tells case apart the lower-case one would not be needed.
  fs::remove_all(f.HeaderDir());
  const fs::path lower = f.ra.FileBaseDir() / "hdr";
  fs::create_directories(lower);
  WriteBytes(lower / "fdb1.hdr", Headers({{"A", 100}}));
  WriteBytes(lower / "Fdb2.Hdr", Headers({{"B", 200}, {"C", 300}}));
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(ReadBytes(f.IndexPath()), Index({{1, 100}, {2, 500}}));
}

TEST(IndexerScreen, FinishedWalkLeavesTheTotalsOnRowSixAndTheCursorOnRowEight) {
  struct Case {
    std::string name;
    std::vector<Bytes> headers;
    std::string row6;
  };
  // The row is what the last record left behind. An empty area draws only its number, so the name,
  // total and count of the area before it stay. Two sizes of 2000000000 make 4000000000, which
  // shows as -294967296 in signed 32 bits.
  const std::vector<Case> cases = {
      {"the last record of the last area",
       {Headers({{"A.ZIP", 1000}, {"B.ZIP", 24}})},
       ProgressRow("    1", "       B.ZIP", "     1024", "    2")},
      {"an empty last area changes only the area number",
       {Headers({{"A.ZIP", 1000}, {"B.ZIP", 24}}), {}},
       ProgressRow("    2", "       B.ZIP", "     1024", "    2")},
      {"longer values are written in full",
       {Headers({{"BIG", 2000000000}, {"BIGGER.ARJ", 2000000000}})},
       ProgressRow("    1", "  BIGGER.ARJ", "-294967296", "    2")},
      {"a twelve-letter name fills its field",
       {Headers({{"ABCDEFGH.ZIP", 1}})},
       ProgressRow("    1", "ABCDEFGH.ZIP", "        1", "    1")},
      {"teletype bytes in a name are shown, not obeyed",
       {Headers({{"A\rB\nC\bD\aE", 1}})},
       ProgressRow("    1", "   A?B?C?D?E", "        1", "    1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexerFixture f;
    for (size_t i = 0; i < c.headers.size(); ++i)
      f.WriteHeader(static_cast<int>(i + 1), c.headers[i]);
    // Only the high half of the attribute, the background, has to survive: the cells below expect
    // 4B, 47 and 4A, with the foreground chosen by the indexer.
    f.platform.screen.attribute = 0x40;  // the background is kept
    ASSERT_EQ(f.Run(), 0);
    const auto& p = f.platform;
    EXPECT_EQ(p.Row(1), Padded(" VANTO File Indexer"));
    EXPECT_EQ(p.Row(2), Padded(" [\xFB] RA-Path gefunden "));
    EXPECT_EQ(p.Row(3), Padded(" [\xFB] CONFIG.RA gefunden"));
    EXPECT_EQ(p.Row(4), Padded(" [\xFB] Filebase gefunden"));
    EXPECT_EQ(p.Row(5), Padded("\xAE" + std::string(77, '\xAF')));
    EXPECT_EQ(p.Row(6), c.row6);
    EXPECT_EQ(p.Row(7), Padded(""));
    EXPECT_EQ(f.Cell(2, 1).attribute, 0x4B);
    EXPECT_EQ(f.Cell(2, 2).attribute, 0x47);
    // Column 3 holds the check mark between the brackets; its colour differs from that of the
    // bracket in column 2.
    for (int row = 2; row <= 4; ++row) EXPECT_EQ(f.Cell(3, row).attribute, 0x4A) << row;
    EXPECT_EQ(f.Cell(1, 5).attribute, 0x47);
    EXPECT_EQ(f.Cell(6, 6).attribute, 0x47);
    EXPECT_EQ(p.screen.cursor_column, 1);
    EXPECT_EQ(p.screen.cursor_row, 8);
    EXPECT_EQ(p.cursor_shape, 0x0607);
  }
}

// The three checks report on rows 2, 3 and 4 in turn, and the first that fails ends the run. Each
// case names the row where that happens.
TEST(IndexerChecks, AFailedCheckShowsItsXAndMessageAndLeavesTheIndexAlone) {
  struct Case {
    std::string name;
    // A value replaces the fixture's RA, and an empty string is such a value: it must be reported
    // just like an unset variable.
    std::optional<std::string> ra;  // nullopt: the installation's RA directory
    bool unset_ra;
    bool remove_config;
    bool remove_first_header;
    int row;
    // Empty where the text holds the temporary RA directory, which is known only once the fixture
    // exists; the loop then builds it.
    std::string message;
    int status;       // 1, or the DOS error of the open that failed
    std::string why;  // the line after the message, <ra> for the installation's RA directory
  };
  const std::string not_there = ": No such file or directory";
  // The status tells a missing directory from a missing file: 3 where /nonexistent/ra is not
  // there, 2 where only the file is gone. A backslash is put before CONFIG.RA unless RA already
  // ends in a separator of either kind, so no case shows a doubled one.
  const std::vector<Case> cases = {
      {"RA unset", std::nullopt, true, false, false, 2, kRaMissing, 1, kRaWhy},
      {"RA empty", "", false, false, false, 2, kRaMissing, 1, kRaWhy},
      {"no CONFIG.RA in RA", "/nonexistent/ra", false, false, false, 3,
       "\xFE Fehler - /nonexistent/ra\\CONFIG.RA existiert nicht", 3,
       "vantoidx: /nonexistent/ra/CONFIG.RA" + not_there},
      {"RA ends in a backslash already", "/nonexistent/ra\\", false, false, false, 3,
       "\xFE Fehler - /nonexistent/ra\\CONFIG.RA existiert nicht", 3,
       "vantoidx: /nonexistent/ra/CONFIG.RA" + not_there},
      {"RA ends in a slash", "/nonexistent/ra/", false, false, false, 3,
       "\xFE Fehler - /nonexistent/ra/CONFIG.RA existiert nicht", 3,
       "vantoidx: /nonexistent/ra/CONFIG.RA" + not_there},
      {"CONFIG.RA removed", std::nullopt, false, true, false, 3, "", 2,
       "vantoidx: <ra>/CONFIG.RA" + not_there},
      {"no first header file", std::nullopt, false, false, true, 4, kFileBaseMissing, 2,
       // A path made of a host path is named as the host writes it.
       "vantoidx: <ra>/FDB/HDR/FDB1.HDR" + not_there},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexerFixture f;
    // Area 2 is there in every case, so the file base is not empty when FDB1.HDR is missing: the
    // check asks for the first header file and no other.
    f.WriteHeader(2, Headers({{"B", 2}}));
    if (!c.remove_first_header) f.WriteHeader(1, Headers({{"A", 1}}));
    if (c.remove_config) fs::remove(f.ra.RaDir() / "CONFIG.RA");
    if (c.unset_ra) f.platform.environment.erase("RA");
    if (c.ra) f.platform.environment["RA"] = *c.ra;
    const std::string message =
        c.message.empty() ? "\xFE Fehler - " + f.ra.RaDir().string() + "\\CONFIG.RA existiert nicht"
                          : c.message;
    WriteBytes(f.IndexPath(), kOldIndex);

    EXPECT_EQ(f.Run(), c.status);
    EXPECT_EQ(ReadBytes(f.IndexPath()), kOldIndex);
    const auto& p = f.platform;
    EXPECT_EQ(p.messages, std::vector<std::string>{message});
    std::string why = c.why;
    // Looks again from the start after each replacement, so it ends only if the directory put in
    // does not itself contain "<ra>".
    for (size_t at; (at = why.find("<ra>")) != std::string::npos;) {
      why.replace(at, 4, f.ra.RaDir().string());
    }
    // Elsewhere the host words its reasons, and writes its paths, its own way.
    if (kPosixHostTexts || why.find(not_there) == std::string::npos) {
      EXPECT_EQ(p.standard_error, std::vector<std::string>{why});
    } else {
      EXPECT_EQ(p.standard_error.size(), 1u);
    }
    // The message holds a path of unknown length and may be wider than the screen, so only its
    // first 80 characters are looked for in row 6.
    EXPECT_EQ(p.Row(6).substr(0, std::min<size_t>(message.size(), 80)),
              message.substr(0, std::min<size_t>(message.size(), 80)));
    EXPECT_EQ(f.Cell(3, c.row).character, 'X');
    EXPECT_EQ(f.Cell(3, c.row).attribute, 0x0C);
    // Checks before the failed one keep their mark, and those after it stay blank because they
    // were not reached.
    for (int row = 2; row < c.row; ++row) EXPECT_EQ(f.Cell(3, row).character, 0xFB) << row;
    for (int row = c.row + 1; row <= 4; ++row) EXPECT_EQ(f.Cell(3, row).character, ' ') << row;
    EXPECT_EQ(f.Cell(1, 6).attribute, 0x07);
    EXPECT_EQ(p.cursor_shape, 0x0607);
  }
}

TEST(IndexerChecks, FileBasePathGetsItsBackslashWithinSixtyCharacters) {
  // With its backslash this path is exactly 60 characters long, the most that fits. The next one
  // has 60 already, so none is added and HDR follows the last F directly.
  const std::string fifty_nine = "C:\\" + std::string(56, 'F');
  const std::string sixty = "C:\\" + std::string(57, 'F');
  struct Case {
    std::string name;
    Bytes config;
    std::string first_header;
  };
  const std::vector<Case> cases = {
      {"no backslash", EncodeSystemConfig("", "C:\\FILES"), "C:\\FILES\\HDR\\FDB1.HDR"},
      {"a backslash already", EncodeSystemConfig("", "C:\\FILES\\"), "C:\\FILES\\HDR\\FDB1.HDR"},
      {"59 characters", EncodeSystemConfig("", fifty_nine), fifty_nine + "\\HDR\\FDB1.HDR"},
      {"60 characters stay without", EncodeSystemConfig("", sixty), sixty + "HDR\\FDB1.HDR"},
      {"empty", EncodeSystemConfig("", ""), "\\HDR\\FDB1.HDR"},
      {"CONFIG.RA too short to reach the field", Bytes(3089, 'x'), "\\HDR\\FDB1.HDR"},
      {"CONFIG.RA ends inside the field",
       [] {
         // The cut keeps the length byte and four of the eight characters. The length still says
         // 8, so the path is "C:\F" and four zero bytes, and then gets its backslash. The expected
         // string needs its s suffix: a plain literal would end at the first zero.
         Bytes b = EncodeSystemConfig("", "C:\\FILES");
         b.resize(kConfigFileBaseOffset + 5);  // length byte 8, then "C:\F" and zeros
         return b;
       }(),
       "C:\\F\0\0\0\0\\HDR\\FDB1.HDR"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexerFixture f;
    WriteBytes(f.ra.RaDir() / "CONFIG.RA", c.config);
    EXPECT_NE(f.Run(), 0);
    // back() on an empty vector is undefined, so the test must stop here if nothing was opened.
    ASSERT_FALSE(f.platform.opened.empty());
    // The failed check ends the run, so the last path opened is the probe for the first header
    // file, which shows how the file-base path was put together.
    EXPECT_EQ(f.platform.opened.back(), c.first_header);
    EXPECT_EQ(f.platform.messages, std::vector<std::string>{kFileBaseMissing});
    EXPECT_EQ(f.Cell(3, 4).character, 'X');
  }
}

TEST(IndexerErrors, AFileErrorMidWalkEndsWithItsNumberAndKeepsTheOldIndex) {
  struct Case {
    std::string name;
    bool shrink;
    int replace_error;
    int status;
    std::string why;  // after "vantoidx: <the file's full host path>: "
  };
  // Either error comes after area 1 has been read, and the index must still be the old one:
  // nothing of the new one may reach the disk before the walk is complete.
  const std::vector<Case> cases = {
      {"a header file shrinks under the walk", true, 0, dos::kReadError,
       "read error (DOS error 100), as user bbs"},
      {"the index cannot be replaced", false, dos::kWriteError, dos::kWriteError,
       "write error (DOS error 101), as user bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexerFixture f;
    f.WriteHeader(1, Headers({{"A", 1}}));
    f.WriteHeader(2, Headers({{"B", 2}, {"C", 3}}));
    // FDB2.HDR holds two records and is reported with three, so the walk fails in the second area,
    // with the first already counted.
    if (c.shrink) f.platform.shrinking = f.ra.FileBaseDir().string() + "/\\HDR\\FDB2.HDR";
    f.platform.replace_error = c.replace_error;
    WriteBytes(f.IndexPath(), kOldIndex);

    EXPECT_EQ(f.Run(), c.status);
    EXPECT_EQ(ReadBytes(f.IndexPath()), kOldIndex);
    ASSERT_EQ(f.platform.messages.size(), 1u);
    const std::string report = "\xFE Fehler - Dateifehler " + std::to_string(c.status) + " bei ";
    // Only the start of the message is compared; the file's full host path is checked in the
    // standard error line below.
    EXPECT_TRUE(f.platform.messages[0].starts_with(report)) << f.platform.messages[0];
    // By now row 6 belongs to the walk's progress, so the report goes to row 8, unlike that of a
    // failed check, which uses row 6.
    EXPECT_EQ(f.platform.Row(8).substr(0, report.size()), report);
    EXPECT_EQ(f.platform.Row(6).substr(0, 5), " Area");
    EXPECT_EQ(f.platform.cursor_shape, 0x0607);
    const fs::path file = c.shrink ? f.ra.FileBaseDir() / "HDR" / "FDB2.HDR" : fs::path(f.IndexPath());
    EXPECT_EQ(f.platform.standard_error,
              std::vector<std::string>{"vantoidx: " + file.string() + ": " + c.why});
  }
}

}  // namespace
}  // namespace vanto::testing
