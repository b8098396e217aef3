// Files that are there but are not what the door can use: a directory in the place of
// each file, a FIFO, and files another user cannot open. A required file counts as
// absent and gets its start-up message; an optional one is done without.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"
#include "support/process_runner.h"
#include "support/unprivileged.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;
using Bbs = testing::RaInstallation;

// Every optional file is there too: colours, a backdrop, the index and a description.
void Installation(Bbs& bbs) {
  bbs.modem_port = 1;
  bbs.col_text = "15\r\n0\r\n14\r\n1\r\n";  // a yellow on blue highlight in the group pane
  bbs.ans_text = "\x1B[20;60HBACKDROP";
  bbs.Write();
  testing::WriteBytes(bbs.HomeDir() / "VANTO.IDX", {7, 0, 0, 0, 0, 8, 0, 0});
  testing::WriteText(bbs.HomeDir() / "DESCRIPT" / "FG1.TXT", "Everything new\r\n");
}

struct KindCase {
  std::string name;
  std::function<fs::path(const Bbs&)> file;
  bool messages = false;
  // Empty: the door starts, and check looks at what it shows; else the start-up message.
  std::function<std::string(const Bbs&)> message;
  std::function<void(DoorSession&)> check;
};

std::string Ra(const Bbs& b) { return b.RaDir().string() + "\\"; }
std::string Menus(const Bbs& b) { return b.MenuDir().string() + "\\"; }
std::string Home(const Bbs& b) { return b.HomeDir().string() + "/"; }

std::function<std::string(const Bbs&)> Fixed(std::string text) {
  return [text](const Bbs&) { return text; };
}

void ShowsTheStatisticsLine(DoorSession& door, bool stats) {
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  door.SendCaller("\r");
  if (stats) {
    EXPECT_TRUE(door.WaitFor(Side::Caller, "7 files,     2 KB")) << door.Dump();
  } else {
    door.WaitUntil([] { return false; }, milliseconds{300});
    EXPECT_FALSE(door.Caller().Contains("files,")) << door.Dump();
  }
}

// The required files in the order start-up tests them, then the optional ones.
std::vector<KindCase> Cases() {
  std::vector<KindCase> cases;
  auto required = [&cases](const char* name, std::function<fs::path(const Bbs&)> file,
                           std::function<std::string(const Bbs&)> message, bool messages = false) {
    KindCase c;
    c.name = name;
    c.file = std::move(file);
    c.message = std::move(message);
    c.messages = messages;
    cases.push_back(c);
  };
  required("CONFIG.RA", [](const Bbs& b) { return b.RaDir() / "CONFIG.RA"; },
           [](const Bbs& b) { return "\xFE Error - " + Ra(b) + "CONFIG.RA does not exists"; });
  required("MODEM.RA", [](const Bbs& b) { return b.RaDir() / "MODEM.RA"; },
           Fixed("\xFE Error - MODEM.RA does not exist"));
  required("EXITINFO.BBS", [](const Bbs& b) { return b.NodeDir() / "EXITINFO.BBS"; },
           Fixed("\xFE Error - EXITINFO.BBS does not exist"));
  required("VANTO.CFG", [](const Bbs& b) { return b.HomeDir() / "VANTO.CFG"; },
           [](const Bbs& b) { return "\xFE Error - " + Home(b) + "VANTO.CFG does not exist"; });
  required("VANTO-1.MNU", [](const Bbs& b) { return b.NodeMenu(); },
           [](const Bbs& b) { return "\xFE Error - " + Menus(b) + "VANTO-1.MNU does not exist"; });
  required("FILEMENU.MNU", [](const Bbs& b) { return b.MenuDir() / "FILEMENU.MNU"; },
           [](const Bbs& b) { return "\xFE Error - " + Menus(b) + "FILEMENU.MNU does not exist"; });
  required("FGROUPS.RA", [](const Bbs& b) { return b.RaDir() / "FGROUPS.RA"; },
           [](const Bbs& b) { return "\xFE Error - " + Ra(b) + "FGROUPS.RA does not exist"; });
  required("FILES.RA", [](const Bbs& b) { return b.RaDir() / "FILES.RA"; },
           [](const Bbs& b) { return "\xFE Error - " + Ra(b) + "FILES.RA does not exist"; });
  required("MSGMENU.MNU", [](const Bbs& b) { return b.MenuDir() / "MSGMENU.MNU"; },
           [](const Bbs& b) { return "\xFE Error - " + Menus(b) + "MSGMENU.MNU does not exist"; },
           true);
  required("MGROUPS.RA", [](const Bbs& b) { return b.RaDir() / "MGROUPS.RA"; },
           [](const Bbs& b) { return "\xFE Error - " + Ra(b) + "MGROUPS.RA does not exist"; }, true);
  required("MESSAGES.RA", [](const Bbs& b) { return b.RaDir() / "MESSAGES.RA"; },
           [](const Bbs& b) { return "\xFE Error - " + Ra(b) + "MESSAGES.RA does not exist"; }, true);

  auto optional = [&cases](const char* name, std::function<fs::path(const Bbs&)> file,
                           std::function<void(DoorSession&)> check) {
    KindCase c;
    c.name = name;
    c.file = std::move(file);
    c.check = std::move(check);
    cases.push_back(c);
  };
  optional("MODEM.RA of the node", [](const Bbs& b) { return b.NodeDir() / "MODEM.RA"; },
           [](DoorSession& door) { ShowsTheStatisticsLine(door, true); });
  optional("VANTO.COL", [](const Bbs& b) { return b.HomeDir() / "VANTO.COL"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             EXPECT_EQ(door.Caller().CellAt(4, 2).fg, 15) << "the default colours";
             EXPECT_EQ(door.Caller().CellAt(4, 2).bg, 4);
           });
  optional("VANTO.ANS", [](const Bbs& b) { return b.HomeDir() / "VANTO.ANS"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             EXPECT_FALSE(door.Caller().Contains("BACKDROP"));
           });
  optional("VANTO.IDX", [](const Bbs& b) { return b.HomeDir() / "VANTO.IDX"; },
           [](DoorSession& door) { ShowsTheStatisticsLine(door, false); });
  optional("DESCRIPT\\FG1.TXT", [](const Bbs& b) { return b.HomeDir() / "DESCRIPT" / "FG1.TXT"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             door.WaitUntil([] { return false; }, milliseconds{300});
             EXPECT_FALSE(door.Caller().Contains("Everything new"));
           });
  return cases;
}

// The door with the case's file replaced by make(path); the outcome as the case says,
// and after a start-up message the line that detail makes of the file's path.
void RunCase(const KindCase& c, const std::function<void(const fs::path&)>& make,
             const std::function<void(Bbs&, SessionOptions&)>& prepare = nullptr,
             const std::function<std::string(const fs::path&)>& detail = nullptr) {
  E2eBbs fixture;
  Installation(fixture.bbs);
  const fs::path path = c.file ? c.file(fixture.bbs) : fs::path();
  make(path);
  SessionOptions options;
  options.write_installation = false;
  if (c.messages) options.arguments = {"1", "M"};
  if (prepare) prepare(fixture.bbs, options);
  const testing::Bytes menu_before =
      fs::is_regular_file(fixture.bbs.NodeMenu()) ? testing::ReadBytes(fixture.bbs.NodeMenu())
                                                  : testing::Bytes{};
  DoorSession door(fixture.bbs, options);
  if (c.message) {
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(door.Stderr(), Utf8Line(c.message(fixture.bbs)) + (detail ? detail(path) : ""));
  } else {
    c.check(door);
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(door.Stderr(), "");
  }
  if (fs::is_regular_file(fixture.bbs.NodeMenu())) {
    EXPECT_EQ(ClassifyMenu(menu_before, testing::ReadBytes(fixture.bbs.NodeMenu()),
                           c.messages ? "MSGMENU /MG=1 /M=1" : "FILEMENU /FG=1 /F=1"),
              c.message ? MenuOutcome::Untouched : MenuOutcome::Rewritten);
  }
  ExpectHostTerminalRestored(door);
}

// What each optional file adds when it is a plain file, so that its absence below shows.
TEST(FaultFileKinds, TheInstallationShowsEveryOptionalFile) {
  E2eBbs fixture;
  Installation(fixture.bbs);
  SessionOptions options;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Everything new")) << door.Dump();
  EXPECT_TRUE(door.Caller().Contains("BACKDROP"));
  EXPECT_EQ(door.Caller().CellAt(4, 2).fg, 14);
  EXPECT_EQ(door.Caller().CellAt(4, 2).bg, 1);
  ShowsTheStatisticsLine(door, true);
  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
}

TEST(FaultFileKinds, ADirectoryInPlaceOfAFileCountsAsAbsent) {
  RunSideBySide(Cases(), [](const KindCase& c) {
    SCOPED_TRACE(c.name);
    RunCase(c, [](const fs::path& path) {
      fs::remove(path);
      fs::create_directories(path / "INSIDE");
    });
  });
}

// A FIFO in the place of a file holds no bytes the door could wait for: each reads as an
// empty file does, and the door reaches the outcome an empty file gives without
// blocking. A FIFO as the node menu is no file the hand-back can replace.
TEST(FaultFileKinds, AFifoInPlaceOfAFileReadsAsEmptyAndNeverBlocks) {
  enum class Ends { Message, Started, Local, FatalAtHandBack, FatalAtStart };
  struct FifoCase {
    const char* name;
    std::function<fs::path(const Bbs&)> file;
    Ends ends;
    std::function<std::string(const Bbs&)> message;  // Message: the text; Fatal: the report
    int status = 0;
  };
  const auto menu_missing = [](const Bbs& b) {
    return "\xFE Error - " + Menus(b) + ".MNU does not exist";
  };
  const std::vector<FifoCase> cases = {
      {"CONFIG.RA", [](const Bbs& b) { return b.RaDir() / "CONFIG.RA"; }, Ends::Message,
       Fixed("\xFE Error - \\VANTO-1.MNU does not exist")},
      {"MODEM.RA", [](const Bbs& b) { return b.RaDir() / "MODEM.RA"; }, Ends::Local, nullptr},
      {"EXITINFO.BBS", [](const Bbs& b) { return b.NodeDir() / "EXITINFO.BBS"; }, Ends::FatalAtStart,
       Fixed("\xFE Error - File error 100 on EXITINFO.BBS"), 100},
      {"VANTO.CFG", [](const Bbs& b) { return b.HomeDir() / "VANTO.CFG"; }, Ends::Message,
       menu_missing},
      {"VANTO-1.MNU", [](const Bbs& b) { return b.NodeMenu(); }, Ends::FatalAtHandBack,
       [](const Bbs& b) { return "\xFE Error - File error 5 on " + Menus(b) + "VANTO-1.MNU"; }, 5},
      {"FILEMENU.MNU", [](const Bbs& b) { return b.MenuDir() / "FILEMENU.MNU"; }, Ends::Started,
       nullptr},
      {"FGROUPS.RA", [](const Bbs& b) { return b.RaDir() / "FGROUPS.RA"; }, Ends::Started, nullptr},
      {"FILES.RA", [](const Bbs& b) { return b.RaDir() / "FILES.RA"; }, Ends::Started, nullptr},
      {"VANTO.COL", [](const Bbs& b) { return b.HomeDir() / "VANTO.COL"; }, Ends::Started, nullptr},
      {"VANTO.ANS", [](const Bbs& b) { return b.HomeDir() / "VANTO.ANS"; }, Ends::Started, nullptr},
      {"VANTO.IDX", [](const Bbs& b) { return b.HomeDir() / "VANTO.IDX"; }, Ends::Started, nullptr},
      {"DESCRIPT\\FG1.TXT", [](const Bbs& b) { return b.HomeDir() / "DESCRIPT" / "FG1.TXT"; },
       Ends::Started, nullptr},
  };
  RunSideBySide(cases, [](const FifoCase& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    Installation(fixture.bbs);
    const fs::path path = c.file(fixture.bbs);
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    const testing::Bytes menu_before =
        c.ends == Ends::FatalAtHandBack ? testing::Bytes{} : testing::ReadBytes(fixture.bbs.NodeMenu());
    SessionOptions options;
    options.write_installation = false;
    DoorSession door(fixture.bbs, options);
    std::optional<int> status;
    switch (c.ends) {
      case Ends::Message:
      case Ends::FatalAtStart:
        status = door.WaitExit();
        EXPECT_EQ(door.Stderr(), Utf8Line(c.message(fixture.bbs)));
        break;
      case Ends::Started:
      case Ends::FatalAtHandBack:
        // With no groups or areas the panes stay empty: the status bar shows the loop is near.
        EXPECT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help", milliseconds{5000})) << door.Dump();
        door.WaitUntil([] { return false; }, milliseconds{300});
        door.SendCaller("\x1B\x1B");
        status = door.WaitExit(milliseconds{3000});
        if (c.ends == Ends::FatalAtHandBack) {
          EXPECT_EQ(door.Stderr(), Utf8Line(c.message(fixture.bbs)));
        } else {
          EXPECT_EQ(door.Stderr(), "");
        }
        break;
      case Ends::Local:
        EXPECT_TRUE(door.WaitFor(Side::Sysop, "Uploads", milliseconds{5000})) << door.Dump();
        EXPECT_EQ(door.RawBytesReceived(), "");
        door.SendSysop("\x1B");
        door.WaitUntil([] { return false; }, milliseconds{150});
        door.SendSysop("\x1B");
        status = door.WaitExit(milliseconds{3000});
        break;
    }
    if (!status) {
      ADD_FAILURE() << "the door hangs\n" << door.Dump();
      door.Signal(SIGTERM);
      EXPECT_EQ(door.WaitExit(milliseconds{2000}), 128 + SIGTERM) << "SIGTERM does not end it";
      return;
    }
    EXPECT_EQ(*status, c.status) << door.Dump();
    if (c.ends != Ends::FatalAtHandBack) {
      const bool handed_back = c.ends == Ends::Started || c.ends == Ends::Local;
      EXPECT_EQ(ClassifyMenu(menu_before, testing::ReadBytes(fixture.bbs.NodeMenu()),
                             "FILEMENU /FG=1 /F=1"),
                handed_back ? MenuOutcome::Rewritten : MenuOutcome::Untouched);
    } else {
      EXPECT_TRUE(fs::is_fifo(path)) << "the FIFO is left as it was";
    }
    ExpectHostTerminalRestored(door);
  });
}

// The door run as another user (nobody) on an installation that user owns, so that a
// file its owner may write but not read is refused by the host as it would refuse the
// BBS's user; root would be let through.
void AsNobody(Bbs& bbs, SessionOptions& options) {
  const fs::path door = bbs.HomeDir() / "vanto";
  fs::create_symlink(testing::VantoBinary(), door);
  ASSERT_TRUE(testing::GiveToNobody(bbs.root));
  options.arguments = testing::AsNobodyArguments(door, options.arguments);
  options.program = testing::kSetpriv;
}

// A required file that is there is named on standard error, with the reason and the
// user the door runs as.
TEST(FaultFileKinds, AFileAnotherUserMayNotOpenCountsAsAbsent) {
  if (const std::string why = testing::WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  std::vector<KindCase> cases = Cases();
  {
    // The control: nobody runs the door on the whole installation.
    KindCase whole;
    whole.name = "nothing refused";
    whole.check = [](DoorSession& door) { ShowsTheStatisticsLine(door, true); };
    cases.insert(cases.begin(), whole);
  }
  RunSideBySide(cases, [](const KindCase& c) {
    SCOPED_TRACE(c.name);
    RunCase(
        c,
        [](const fs::path& path) {
          if (path.empty()) return;
          // The node's own MODEM.RA, here for local use: read, it would leave the caller out.
          if (!fs::exists(path)) testing::WriteBytes(path, testing::EncodeModem(0, 9600));
          // Write permission only: no read-only attribute, so only the host's refusal
          // to let nobody read it makes the file absent.
          fs::permissions(path, fs::perms::owner_write);
        },
        AsNobody,
        [](const fs::path& path) {
          return "vanto: " + path.string() +
                 " is there, but vanto opens it for writing as well, as user " +
                 testing::NobodyName() + ": Permission denied\n";
        });
  });
}

// A menu directory the door's user may not write keeps the replace from making its
// temporary file: the hand-back rewrites record 2 where it lies, and the caller's pick
// lands all the same.
TEST(FaultFileKinds, AMenuDirectoryTheDoorMayNotWriteStillTakesThePick) {
  if (const std::string why = testing::WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  E2eBbs fixture;
  Installation(fixture.bbs);
  testing::Bytes menu_before = testing::NodeMenuBytes("MAIN");
  menu_before.resize(1000, 0x55);  // bytes behind record 2, which the hand-back cuts off
  testing::WriteBytes(fixture.bbs.NodeMenu(), menu_before);
  SessionOptions options;
  options.write_installation = false;
  AsNobody(fixture.bbs, options);
  fs::permissions(fixture.bbs.MenuDir(), fs::perms::owner_write, fs::perm_options::remove);
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  door.SendCaller("\r");  // into the area pane
  door.SendCaller("\r");  // the pick
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  const fs::path menus = fixture.bbs.MenuDir();
  EXPECT_EQ(door.Stderr(), "vanto: the hand-back rewrote " + (menus / "VANTO-1.MNU").string() +
                               " in place: no temporary file can be made in " + menus.string() +
                               " as user " + testing::NobodyName() + " (Permission denied)\n");
  EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()),
            RewrittenMenu(menu_before, "FILEMENU /FG=1 /F=1"));
  ExpectHostTerminalRestored(door);
}

}  // namespace
}  // namespace vanto::e2e
