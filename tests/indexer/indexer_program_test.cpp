// The built vantoidx as a sysop runs it: installed by a symlink beside VANTO.CFG, it
// writes VANTO.IDX into that directory; a failed check reaches standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process_runner.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

// ra is built from temp.path(), so temp has to stay declared above it: members are constructed in
// declaration order.
struct InstalledIndexer {
  TempDir temp;
  RaInstallation ra{temp.path()};
  fs::path program;

  InstalledIndexer() {
    // Area 1 holds two files of 1000 + 24 = 1024 bytes, and area 2 is an empty header file.
    ra.file_headers = {{{"A.ZIP", 1000}, {"B.ZIP", 24}}, {}};
    ra.Write();
    program = ra.HomeDir() / "vantoidx";
    // The tests look for VANTO.IDX beside this link, so the program has to go by the path it was
    // started under, not by the link's target.
    fs::create_symlink(VantoIdxBinary(), program);
  }
  ProcessResult Run(const std::map<std::string, std::string>& environment) const {
    ProcessSpec spec;
    spec.program = program;
    spec.environment = environment;
    spec.directory = ra.NodeDir();
    return RunProcess(spec);
  }
};

TEST(IndexerProgram, IndexesTheFileBaseIntoItsOwnDirectory) {
  if (!fs::exists(VantoIdxBinary())) GTEST_SKIP() << "vantoidx is not built";
  InstalledIndexer installed;
  const ProcessResult result = installed.Run({{"RA", installed.ra.RaDir().string()}});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // A record is eight bytes, low byte first: the file count, then the byte total. Here that is 2
  // files and 00 04 00 00 = 1024, followed by eight zeros for the empty area.
  EXPECT_EQ(ReadBytes(installed.ra.HomeDir() / "VANTO.IDX"),
            (Bytes{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(IndexerProgram, AFailedCheckEndsWithStatusZeroAndItsMessageOnStandardError) {
  if (!fs::exists(VantoIdxBinary())) GTEST_SKIP() << "vantoidx is not built";
  InstalledIndexer installed;
  const Bytes old_index = {1, 2, 3};
  WriteBytes(installed.ra.HomeDir() / "VANTO.IDX", old_index);
  const ProcessResult result = installed.Run({});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  // U+25A0 is the Unicode form of code page 437's 0xFE, the square that opens the message on the
  // screen.
  EXPECT_NE(result.err.find("\u25A0 Fehler - Die RA-Environment-Variable muss gesetzt sein"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(installed.ra.HomeDir() / "VANTO.IDX"), old_index);
}

// A drive letter that no VANTO_DRIVE_<X> maps, in RA or in CONFIG.RA's file-base path,
// is named after the check's message.
TEST(IndexerProgram, ADriveThatIsNotMappedIsNamed) {
  if (!fs::exists(VantoIdxBinary())) GTEST_SKIP() << "vantoidx is not built";
  {
    InstalledIndexer installed;
    const ProcessResult result = installed.Run({{"RA", "C:\\RA"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "\u25A0 Fehler - C:\\RA\\CONFIG.RA existiert nicht\n"
                          "vantoidx: drive C: is not mapped: VANTO_DRIVE_C is not set\n");
  }
  InstalledIndexer installed;
  // Replaces the CONFIG.RA that the constructor wrote. RA itself stays a host path, so the first
  // two checks pass and only the file base lies on an unmapped drive.
  WriteBytes(installed.ra.RaDir() / "CONFIG.RA",
             EncodeSystemConfig(installed.ra.MenuDir().string(), "F:\\FDB\\"));
  const ProcessResult result = installed.Run({{"RA", installed.ra.RaDir().string()}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "\u25A0 Fehler - Die Filebase konnte nicht gefunden werden\n"
                        "vantoidx: drive F: is not mapped: VANTO_DRIVE_F is not set\n");
  EXPECT_FALSE(fs::exists(installed.ra.HomeDir() / "VANTO.IDX"));
}

}  // namespace
}  // namespace vanto::testing
