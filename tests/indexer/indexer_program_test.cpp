// The built vantoidx as a sysop runs it: installed by a symlink beside VANTO.CFG, it
// writes VANTO.IDX into that directory; a failed check reaches standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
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
  EXPECT_EQ(result.err, "vantoidx: 2 areas, 2 files, 1024 bytes in " +
                            (installed.ra.HomeDir() / "VANTO.IDX").string() + "\n");
  EXPECT_EQ(ReadBytes(installed.ra.HomeDir() / "VANTO.IDX"),
            (Bytes{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A nightly job sees a failed run by its status: the DOS error where a file is the
// cause, else 1. The German message stays, and an English line after it says why.
TEST(IndexerProgram, AFailedRunEndsWithANonZeroStatusAndSaysWhy) {
  if (!fs::exists(VantoIdxBinary())) GTEST_SKIP() << "vantoidx is not built";
  struct Case {
    const char* name;
    std::function<void(InstalledIndexer&, std::map<std::string, std::string>&)> prepare;
    int status;
    std::function<std::string(InstalledIndexer&)> err;
  };
  const std::vector<Case> cases = {
      {"RA unset", [](InstalledIndexer&, auto& environment) { environment.erase("RA"); }, 1,
       [](InstalledIndexer&) {
         return std::string("\u25A0 Fehler - Die RA-Environment-Variable muss gesetzt sein\n"
                            "vantoidx: RA is not set: it names RA's system directory, which "
                            "holds CONFIG.RA\n");
       }},
      {"CONFIG.RA missing",
       [](InstalledIndexer& i, auto&) { fs::remove(i.ra.RaDir() / "CONFIG.RA"); }, 2,
       [](InstalledIndexer& i) {
         return "\u25A0 Fehler - " + i.ra.RaDir().string() + "\\CONFIG.RA existiert nicht\nvantoidx: " +
                (i.ra.RaDir() / "CONFIG.RA").string() + ": No such file or directory\n";
       }},
      {"the file base missing",
       [](InstalledIndexer& i, auto&) { fs::remove_all(i.ra.FileBaseDir()); }, 3,
       [](InstalledIndexer& i) {
         return "\u25A0 Fehler - Die Filebase konnte nicht gefunden werden\nvantoidx: " +
                (i.ra.FileBaseDir() / "HDR" / "FDB1.HDR").string() + ": No such file or directory\n";
       }},
      // A directory where the index goes: the full path and the cause, not "./VANTO.IDX".
      {"VANTO.IDX cannot be replaced",
       [](InstalledIndexer& i, auto&) { fs::create_directory(i.ra.HomeDir() / "VANTO.IDX"); }, 5,
       [](InstalledIndexer& i) {
         return "\u25A0 Fehler - Dateifehler 5 bei ./VANTO.IDX\nvantoidx: " +
                (i.ra.HomeDir() / "VANTO.IDX").string() + ": not a regular file\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledIndexer installed;
    std::map<std::string, std::string> environment = {{"RA", installed.ra.RaDir().string()}};
    c.prepare(installed, environment);
    const bool index_is_file = !fs::is_directory(installed.ra.HomeDir() / "VANTO.IDX");
    const Bytes old_index = {1, 2, 3};
    if (index_is_file) WriteBytes(installed.ra.HomeDir() / "VANTO.IDX", old_index);
    // Started as ./vantoidx from its own directory, as the cron line in docs/indexer.md does.
    ProcessSpec spec;
    spec.program = "./vantoidx";
    spec.environment = environment;
    spec.directory = installed.ra.HomeDir();
    const ProcessResult result = RunProcess(spec);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err(installed));
    if (index_is_file) {
      EXPECT_EQ(ReadBytes(installed.ra.HomeDir() / "VANTO.IDX"), old_index);
    }
  }
}

// A drive letter that no VANTO_DRIVE_<X> maps, in RA or in CONFIG.RA's file-base path,
// is named after the check's message.
TEST(IndexerProgram, ADriveThatIsNotMappedIsNamed) {
  if (!fs::exists(VantoIdxBinary())) GTEST_SKIP() << "vantoidx is not built";
  {
    InstalledIndexer installed;
    const ProcessResult result = installed.Run({{"RA", "C:\\RA"}});
    EXPECT_EQ(result.status, dos::kPathNotFound);
    EXPECT_EQ(result.err, "\u25A0 Fehler - C:\\RA\\CONFIG.RA existiert nicht\n"
                          "vantoidx: drive C: is not mapped: VANTO_DRIVE_C is not set\n");
  }
  InstalledIndexer installed;
  WriteBytes(installed.ra.RaDir() / "CONFIG.RA",
             EncodeSystemConfig(installed.ra.MenuDir().string(), "F:\\FDB\\"));
  const ProcessResult result = installed.Run({{"RA", installed.ra.RaDir().string()}});
  EXPECT_EQ(result.status, dos::kPathNotFound);
  EXPECT_EQ(result.err, "\u25A0 Fehler - Die Filebase konnte nicht gefunden werden\n"
                        "vantoidx: drive F: is not mapped: VANTO_DRIVE_F is not set\n");
  EXPECT_FALSE(fs::exists(installed.ra.HomeDir() / "VANTO.IDX"));
}

}  // namespace
}  // namespace vanto::testing
