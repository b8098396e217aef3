// The programs run as the BBS's own unprivileged user (nobody here) on an installation
// that user owns, with the sysop's usual mistake made: a file or directory left to
// root. Each program names, after its message, what is wrong and for whom.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "programs/door_process.h"
#include "support/process_runner.h"
#include "support/ra_writer.h"
#include "support/unprivileged.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

// A whole BBS that nobody owns, the three programs linked into the door's directory.
struct NobodysBbs {
  // Declared before bbs because bbs is built from temp.path(), and members are initialised in the
  // order they are declared. It is also destroyed last, so the directory outlives the installation
  // described in it.
  TempDir temp;
  RaInstallation bbs{temp.path()};

  NobodysBbs() {
    // One file entry, so that the indexer has a header file to open: the indexer test later hands
    // HDR/FDB1.HDR to root.
    bbs.file_headers = {{{"A.ZIP", 1000}}};
    bbs.Write();
    // The programs are started through these links, so VANTO.CFG is looked for in the door's
    // directory and not beside the built binary.
    fs::create_symlink(VantoBinary(), bbs.HomeDir() / "vanto");
    fs::create_symlink(VantoIdxBinary(), bbs.HomeDir() / "vantoidx");
    fs::create_symlink(VantoMenuBinary(), bbs.HomeDir() / "vanto-menu");
  }

  // Runs one of the programs in the door's directory as nobody, from directory.
  ProcessResult Run(const std::string& program, const std::vector<std::string>& arguments,
                    const fs::path& directory,
                    const std::map<std::string, std::string>& more_environment = {}) const {
    ProcessSpec spec;
    spec.program = kSetpriv;
    spec.arguments = AsNobodyArguments(bbs.HomeDir() / program, arguments);
    spec.environment = {{"RA", bbs.RaDir().string()}, {"PATH", "/usr/bin:/bin"}};
    for (const auto& [name, value] : more_environment) spec.environment[name] = value;
    spec.directory = directory;
    return RunProcess(spec);
  }
};

// "<path> is there, but <program> opens it for writing as well, as user nobody: ..."
std::string RefusedLine(const std::string& program, const fs::path& path) {
  // For vanto and /x/RA/MODEM.RA this gives "vanto: /x/RA/MODEM.RA is there, but vanto opens it
  // for writing as well, as user", then the user's name, the reason and a line end.
  return program + ": " + path.string() + " is there, but " + program +
         " opens it for writing as well, as user " + NobodyName() + ": Permission denied\n";
}

struct RootsCase {
  const char* name;
  // Returns the path that goes to root. It may also prepare that path first, as the case of RA's
  // directory does with its permissions, so it is called once per case and before the program
  // runs.
  std::function<fs::path(const RaInstallation&)> given_to_root;
  std::function<std::string(const RaInstallation&)> message;  // CP437, without line end
  std::function<std::string(const RaInstallation&)> detail;   // standard error after it
};

// RA's directory as it appears in the messages: the host path, then a DOS backslash. Messages
// about VANTO.CFG have a slash instead, since its path comes from the program's directory.
std::string Ra(const RaInstallation& b) { return b.RaDir().string() + "\\"; }

TEST(AsTheBbsUser, TheDoorSaysWhyAFileThatIsThereCountsAsMissing) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<RootsCase> cases = {
      {"CONFIG.RA", [](const RaInstallation& b) { return b.RaDir() / "CONFIG.RA"; },
       [](const RaInstallation& b) { return "\xFE Error - " + Ra(b) + "CONFIG.RA does not exists"; },
       [](const RaInstallation& b) { return RefusedLine("vanto", b.RaDir() / "CONFIG.RA"); }},
      // What an install as root leaves behind in the door's directory.
      {"VANTO.CFG", [](const RaInstallation& b) { return b.HomeDir() / "VANTO.CFG"; },
       [](const RaInstallation& b) {
         return "\xFE Error - " + b.HomeDir().string() + "/VANTO.CFG does not exist";
       },
       [](const RaInstallation& b) { return RefusedLine("vanto", b.HomeDir() / "VANTO.CFG"); }},
      {"EXITINFO.BBS", [](const RaInstallation& b) { return b.NodeDir() / "EXITINFO.BBS"; },
       [](const RaInstallation&) { return std::string("\xFE Error - EXITINFO.BBS does not exist"); },
       [](const RaInstallation& b) { return RefusedLine("vanto", b.NodeDir() / "EXITINFO.BBS"); }},
      {"MODEM.RA", [](const RaInstallation& b) { return b.RaDir() / "MODEM.RA"; },
       [](const RaInstallation&) { return std::string("\xFE Error - MODEM.RA does not exist"); },
       [](const RaInstallation& b) {
         return "vanto: looked for MODEM.RA as " + (b.NodeDir() / "MODEM.RA").string() +
                ": No such file or directory\n" + RefusedLine("vanto", b.RaDir() / "MODEM.RA");
       }},
      {"the node menu", [](const RaInstallation& b) { return b.NodeMenu(); },
       [](const RaInstallation& b) {
         return "\xFE Error - " + b.MenuDir().string() + "\\VANTO-1.MNU does not exist";
       },
       [](const RaInstallation& b) { return RefusedLine("vanto", b.NodeMenu()); }},
      // A directory only root may enter hides what is in it.
      {"RA's directory",
       [](const RaInstallation& b) {
         fs::permissions(b.RaDir(), fs::perms::owner_all);
         return b.RaDir();
       },
       [](const RaInstallation& b) { return "\xFE Error - " + Ra(b) + "CONFIG.RA does not exists"; },
       [](const RaInstallation& b) {
         return "vanto: user " + NobodyName() + " may not search " + b.RaDir().string() +
                ": Permission denied\n";
       }},
  };
  for (const RootsCase& c : cases) {
    SCOPED_TRACE(c.name);
    NobodysBbs installed;
    ASSERT_TRUE(GiveToNobody(installed.temp.path()));
    const fs::path path = c.given_to_root(installed.bbs);
    ASSERT_EQ(lchown(path.c_str(), 0, 0), 0);
    if (!fs::is_directory(path)) fs::permissions(path, fs::perms(0644));
    const ProcessResult result = installed.Run("vanto", {"1"}, installed.bbs.NodeDir());
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, Utf8Message(c.message(installed.bbs)) + c.detail(installed.bbs));
  }
}

// A file of the BBS user's own without a write bit carries the read-only attribute for
// that user as for root; one without any permission bit cannot be read either, and the
// line never says it can.
TEST(AsTheBbsUser, TheDoorNamesTheReadOnlyAttributeAndAFileItMayNotRead) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const std::string attribute = "no write permission bit, the read-only attribute that binds every user";
  const struct {
    const char* name;
    fs::perms mode;
    std::string detail_after_path;
  } cases[] = {
      {"mode 444", fs::perms(0444),
       " is there, but vanto opens it for writing as well, as user " + NobodyName() + ": " +
           attribute},
      {"mode 000", fs::perms(0),
       " is there, but user " + NobodyName() + " may not open it, for reading or writing: " +
           attribute + ", and no read permission for this user either"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NobodysBbs installed;
    ASSERT_TRUE(GiveToNobody(installed.temp.path()));
    fs::permissions(installed.bbs.NodeMenu(), c.mode);
    const ProcessResult result = installed.Run("vanto", {"1"}, installed.bbs.NodeDir());
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, Utf8Message("\xFE Error - " + installed.bbs.MenuDir().string() +
                                      "\\VANTO-1.MNU does not exist") +
                              "vanto: " + installed.bbs.NodeMenu().string() + c.detail_after_path +
                              "\n");
  }
}

// A call log to be made in a directory the user may not write: said once, with the user
// once, and not as a file that is there.
TEST(AsTheBbsUser, TheDoorSaysWhyItsCallLogCannotBeMade) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  NobodysBbs installed;
  ASSERT_TRUE(GiveToNobody(installed.temp.path()));
  const fs::path logs = installed.temp.path() / "logs";
  fs::create_directory(logs);  // root's, 0755
  fs::remove(installed.bbs.HomeDir() / "VANTO.CFG");
  const ProcessResult result = installed.Run("vanto", {"1"}, installed.bbs.NodeDir(),
                                             {{"VANTO_LOG", (logs / "calls.log").string()}});
  ASSERT_FALSE(result.timed_out);
  EXPECT_NE(result.err.find("vanto: the call log " + (logs / "calls.log").string() +
                            " is not written, as user " + NobodyName() +
                            ": it is not there, and no file can be made in " + logs.string() +
                            " (Permission denied)\n"),
            std::string::npos)
      << result.err;
}

// The node's own MODEM.RA left to root: the door reads RA's, whose port byte may be
// another, and says so.
TEST(AsTheBbsUser, TheDoorNamesANodesModemRaItPassesOver) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  NobodysBbs installed;
  const fs::path node_modem = installed.bbs.NodeDir() / "MODEM.RA";
  WriteBytes(node_modem, EncodeModem(1, 38400));
  ASSERT_TRUE(GiveToNobody(installed.temp.path()));
  ASSERT_EQ(lchown(node_modem.c_str(), 0, 0), 0);
  fs::remove(installed.bbs.HomeDir() / "VANTO.CFG");
  const ProcessResult result = installed.Run("vanto", {"1"}, installed.bbs.NodeDir());
  ASSERT_FALSE(result.timed_out);
  std::string refused = RefusedLine("vanto", node_modem);
  refused.pop_back();
  EXPECT_NE(result.err.find(refused + "; the door reads " +
                            (installed.bbs.RaDir() / "MODEM.RA").string() + " instead\n"),
            std::string::npos)
      << result.err;
}

TEST(AsTheBbsUser, TheIndexerSaysWhyAFileThatIsThereCountsAsMissing) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<RootsCase> cases = {
      {"CONFIG.RA", [](const RaInstallation& b) { return b.RaDir() / "CONFIG.RA"; },
       [](const RaInstallation& b) { return "\xFE Fehler - " + Ra(b) + "CONFIG.RA existiert nicht"; },
       [](const RaInstallation& b) { return RefusedLine("vantoidx", b.RaDir() / "CONFIG.RA"); }},
      {"the first header file",
       [](const RaInstallation& b) { return b.FileBaseDir() / "HDR" / "FDB1.HDR"; },
       [](const RaInstallation&) {
         return std::string("\xFE Fehler - Die Filebase konnte nicht gefunden werden");
       },
       [](const RaInstallation& b) {
         return RefusedLine("vantoidx", b.FileBaseDir() / "HDR" / "FDB1.HDR");
       }},
  };
  for (const RootsCase& c : cases) {
    SCOPED_TRACE(c.name);
    NobodysBbs installed;
    ASSERT_TRUE(GiveToNobody(installed.temp.path()));
    ASSERT_TRUE(GiveToRoot(c.given_to_root(installed.bbs)));
    const ProcessResult result = installed.Run("vantoidx", {}, installed.bbs.HomeDir());
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, Utf8Message(c.message(installed.bbs)) + c.detail(installed.bbs));
    EXPECT_FALSE(fs::exists(installed.bbs.HomeDir() / "VANTO.IDX"));
  }
}

// A door directory the indexer's user may not write: a non-zero status, the old index
// kept, and the full path with the cause and the user.
TEST(AsTheBbsUser, TheIndexerSaysWhyItCannotWriteTheIndex) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  NobodysBbs installed;
  const RaInstallation& b = installed.bbs;
  ASSERT_TRUE(GiveToNobody(installed.temp.path()));
  ASSERT_TRUE(GiveToRoot(b.HomeDir()));
  const ProcessResult result = installed.Run("vantoidx", {}, b.HomeDir());
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, Utf8Message("\xFE Fehler - Dateifehler 5 bei " + b.HomeDir().string() +
                                    "/VANTO.IDX") +
                            "vantoidx: " + b.HomeDir().string() + "/VANTO.IDX: no temporary "
                            "file can be made in " + b.HomeDir().string() + " as user " +
                            NobodyName() + " (Permission denied)\n");
  EXPECT_FALSE(fs::exists(b.HomeDir() / "VANTO.IDX"));
}

// vanto-menu --check tells the sysop what the door will meet, as the door's user.
TEST(AsTheBbsUser, TheCheckReportsWhatTheDoorsUserMayNotWrite) {
  if (const std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  NobodysBbs installed;
  const RaInstallation& b = installed.bbs;
  ASSERT_TRUE(GiveToNobody(installed.temp.path()));
  ASSERT_TRUE(GiveToRoot(b.MenuDir()));
  ASSERT_TRUE(GiveToRoot(b.HomeDir() / "VANTO.CFG"));
  ProcessResult result = installed.Run("vanto-menu", {"--check", "1"}, b.NodeDir());
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  const std::string user = NobodyName();
  const std::string m = b.MenuDir().string() + "\\";
  EXPECT_EQ(result.out.substr(0, result.out.find("VANTO.COL: ")),
            "node 1: " + m + "VANTO-1.MNU: ok, record 2: type 1 (goto menu), data \"MAIN\"\n"
            "menu directory (CONFIG.RA): " + b.MenuDir().string() + ": user " + user +
                " may not make a file in it (Permission denied): the hand-back cannot replace "
                "a node menu whole there and rewrites it in place\n"
                "VANTO.CFG: " + b.HomeDir().string() + "/VANTO.CFG: read-only for user " + user +
                " (Permission denied): the door opens it for writing as well and counts it as "
                "missing\n"
                "back menu (record 2 of the node menu): " + m + "MAIN.MNU: ok\n");
  EXPECT_EQ(result.err, "");

  // With VANTO.CFG the door's again, the menu directory alone fails nothing: the
  // hand-back still lands.
  ASSERT_EQ(lchown((b.HomeDir() / "VANTO.CFG").c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(GiveToRoot(b.NodeMenu()));
  result = installed.Run("vanto-menu", {"--check", "1"}, b.NodeDir());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("node 1: " + m + "VANTO-1.MNU: read-only for user " + user +
                            " (Permission denied): the door opens it for writing as well and "
                            "counts it as missing\n"),
            std::string::npos)
      << result.out;

  ASSERT_EQ(lchown(b.NodeMenu().c_str(), kNobody, kNobody), 0);
  result = installed.Run("vanto-menu", {"--check", "1"}, b.NodeDir());
  EXPECT_EQ(result.status, 0) << result.out;

  // The menu the caller goes back to is the BBS's to read; the door never opens it.
  ASSERT_TRUE(GiveToRoot(b.MenuDir() / "MAIN.MNU"));
  result = installed.Run("vanto-menu", {"--check", "1"}, b.NodeDir());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("back menu (record 2 of the node menu): " + m + "MAIN.MNU: ok, read-only "
                            "for user " + user + ", which is enough: the BBS reads it and the door "
                            "never opens it\n"),
            std::string::npos)
      << result.out;

  ASSERT_TRUE(GiveToRoot(b.RaDir() / "CONFIG.RA"));
  result = installed.Run("vanto-menu", {"--check", "1"}, b.NodeDir());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vanto-menu: " + b.RaDir().string() + "\\CONFIG.RA does not exist\n" +
                            RefusedLine("vanto-menu", b.RaDir() / "CONFIG.RA"));
}

}  // namespace
}  // namespace vanto::testing
