// Files that are there but are not what the door can use: a directory in the place of
// each file, a FIFO, and files another user cannot open. A required file counts as
// absent and gets its start-up message; an optional one is done without.
#include <fcntl.h>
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
#include "platform/posix/host_user.h"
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
  // An optional file of the door's own: what its absence means, for the line that names
  // it when it is there but cannot be used.
  std::string means;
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
                           std::function<void(DoorSession&)> check, std::string means = "") {
    KindCase c;
    c.name = name;
    c.file = std::move(file);
    c.check = std::move(check);
    c.means = std::move(means);
    cases.push_back(c);
  };
  optional("MODEM.RA of the node", [](const Bbs& b) { return b.NodeDir() / "MODEM.RA"; },
           [](DoorSession& door) { ShowsTheStatisticsLine(door, true); });
  optional("VANTO.COL", [](const Bbs& b) { return b.HomeDir() / "VANTO.COL"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             EXPECT_EQ(door.Caller().CellAt(4, 2).fg, 15) << "the default colours";
             EXPECT_EQ(door.Caller().CellAt(4, 2).bg, 4);
           },
           "the default colours");
  optional("VANTO.ANS", [](const Bbs& b) { return b.HomeDir() / "VANTO.ANS"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             EXPECT_FALSE(door.Caller().Contains("BACKDROP"));
           },
           "no backdrop");
  optional("VANTO.IDX", [](const Bbs& b) { return b.HomeDir() / "VANTO.IDX"; },
           [](DoorSession& door) { ShowsTheStatisticsLine(door, false); }, "no statistics line");
  optional("DESCRIPT\\FG1.TXT", [](const Bbs& b) { return b.HomeDir() / "DESCRIPT" / "FG1.TXT"; },
           [](DoorSession& door) {
             ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
             door.WaitUntil([] { return false; }, milliseconds{300});
             EXPECT_FALSE(door.Caller().Contains("Everything new"));
           },
           "a blank panel");
  return cases;
}

// What standard error says of the case's file at path, after any start-up message.
using Detail = std::function<std::string(const KindCase&, const Bbs&, const fs::path&)>;

// The line that names an optional file that is there but cannot be used.
std::string TakenAsAbsent(const KindCase& c, const std::string& why) {
  return "vanto: " + why + "; the door takes it as absent: " + c.means + "\n";
}
// The line for the node's MODEM.RA, looked for first.
std::string NodeModemMissing(const Bbs& b) {
  return "vanto: looked for MODEM.RA as " + (b.NodeDir() / "MODEM.RA").string() +
         ": No such file or directory\n";
}

// The door with the case's file replaced by make(path); the outcome as the case says,
// and standard error as detail says.
void RunCase(const KindCase& c, const std::function<void(const fs::path&)>& make,
             const std::function<void(Bbs&, SessionOptions&)>& prepare, const Detail& detail) {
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
    EXPECT_EQ(door.Stderr(), Utf8Line(c.message(fixture.bbs)) + detail(c, fixture.bbs, path));
  } else {
    c.check(door);
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(door.Stderr(), detail(c, fixture.bbs, path));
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
    RunCase(
        c,
        [](const fs::path& path) {
          fs::remove(path);
          fs::create_directories(path / "INSIDE");
        },
        nullptr,
        // Where the door looked in one place it says so; an optional file is named.
        [](const KindCase& k, const Bbs& b, const fs::path& path) -> std::string {
          const std::string directory = path.string() + ": Is a directory";
          if (k.name == "CONFIG.RA") return "vanto: " + directory + "\n";
          if (k.name == "MODEM.RA") return NodeModemMissing(b) + "vanto: " + directory + "\n";
          if (k.name == "EXITINFO.BBS") return "vanto: looked for EXITINFO.BBS as " + directory + "\n";
          // The node's own MODEM.RA passed over for RA's is named with the copy read.
          if (k.name == std::string("MODEM.RA of the node")) {
            return "vanto: looked for MODEM.RA as " + directory + "; the door reads " +
                   (b.RaDir() / "MODEM.RA").string() + " instead\n";
          }
          return k.means.empty() ? "vanto: " + directory + "\n" : TakenAsAbsent(k, directory);
        });
  });
}

// How the door ends with a file of another kind in the place of one of its own.
enum class Ends { Message, Started, Local, FatalAtHandBack, FatalAtStart };
struct EndingCase {
  const char* name;
  std::function<fs::path(const Bbs&)> file;
  Ends ends;
  std::function<std::string(const Bbs&)> message;  // Message: the text; Fatal: the report
  int status = 0;
  // Standard error's lines before a start-up message (after a fatal report, as its
  // detail), or all it says when the door starts.
  std::function<std::string(const Bbs&)> notice = nullptr;
  std::string command = "FILEMENU /FG=1 /F=1";  // the hand-back of ESC ESC
  std::function<void(DoorSession&)> check = nullptr;  // Started: once the screen is up
};

// The door with the case's file replaced by make(path): it ends as the case says, in
// bounded time, and the host terminal is restored.
void RunEnding(const EndingCase& c, const std::function<void(const fs::path&)>& make) {
  E2eBbs fixture;
  Installation(fixture.bbs);
  const fs::path path = c.file(fixture.bbs);
  const testing::Bytes menu_before =
      c.ends == Ends::FatalAtHandBack ? testing::Bytes{} : testing::ReadBytes(fixture.bbs.NodeMenu());
  make(path);
  SessionOptions options;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  const std::string notice = c.notice ? c.notice(fixture.bbs) : "";
  std::optional<int> status;
  switch (c.ends) {
    case Ends::Message: {
      status = door.WaitExit();
      // The message, then any lines after it that say why (ASCII, as standard error has them).
      const std::string text = c.message(fixture.bbs);
      const size_t cut = text.find('\n');
      EXPECT_EQ(door.Stderr(), notice + Utf8Line(text.substr(0, cut)) +
                                   (cut == std::string::npos ? "" : text.substr(cut + 1) + "\n"));
      break;
    }
    case Ends::FatalAtStart:
      status = door.WaitExit();
      EXPECT_EQ(door.Stderr(), Utf8Line(c.message(fixture.bbs)) + notice);
      break;
    case Ends::Started:
    case Ends::FatalAtHandBack:
      // With no groups or areas the panes stay empty: the status bar shows the loop is near.
      EXPECT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help", milliseconds{20000})) << door.Dump();
      door.WaitUntil([] { return false; }, milliseconds{300});
      if (c.check) c.check(door);
      door.SendCaller("\x1B\x1B");
      status = door.WaitExit(milliseconds{3000});
      EXPECT_EQ(door.Stderr(),
                c.ends == Ends::FatalAtHandBack ? Utf8Line(c.message(fixture.bbs)) + notice : notice);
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
    EXPECT_EQ(ClassifyMenu(menu_before, testing::ReadBytes(fixture.bbs.NodeMenu()), c.command),
              handed_back ? MenuOutcome::Rewritten : MenuOutcome::Untouched);
  }
  ExpectHostTerminalRestored(door);
}

std::string EmptyCfgNotice(const Bbs&) {
  return "vanto: VANTO.CFG has 0 lines and the door reads 14: values 1 to 14 are missing, so the "
         "numbers among them are 0 and the texts empty\n";
}
// Where a case's file lies in the installation.
std::function<fs::path(const Bbs&)> InRa(std::string name) {
  return [name](const Bbs& b) { return b.RaDir() / name; };
}
std::function<fs::path(const Bbs&)> InHome(std::string name) {
  return [name](const Bbs& b) { return b.HomeDir() / name; };
}
std::function<fs::path(const Bbs&)> InMenus(std::string name) {
  return [name](const Bbs& b) { return b.MenuDir() / name; };
}
std::function<fs::path(const Bbs&)> InNode(std::string name) {
  return [name](const Bbs& b) { return b.NodeDir() / name; };
}
fs::path NodeMenuOf(const Bbs& b) { return b.NodeMenu(); }

// Why a settings file is read error 100.
std::function<std::string(const Bbs&)> PastLimit(const char* name, int values) {
  return [name, values](const Bbs&) {
    return "vanto: " + std::string(name) + ": its " + std::to_string(values) +
           " values do not end within 65536 bytes, and a settings file is a few hundred: is it "
           "a device, a pipe or another file?\n";
  };
}
// The line for a device or a pipe in the place of an optional door file.
std::function<std::string(const Bbs&)> NotAFile(std::string name, std::string means) {
  return [name, means](const Bbs& b) {
    return "vanto: " + Home(b) + name + " is a device or a pipe, not a file; the door takes it "
           "as absent: " + means + "\n";
  };
}
// FILES.RA without records, against the index's one.
std::string IndexDoesNotMatch(const Bbs& b) {
  return "vanto: " + Home(b) + "VANTO.IDX holds 1 record and FILES.RA 0 records: the door uses it "
         "only when they match, so no statistics line (run vantoidx)\n";
}
// The message, and the line after it that names the empty menu name (after a line end).
std::string MenuNameMissing(const Bbs& b) {
  return "\xFE Error - " + Menus(b) + ".MNU does not exist\nvanto: the file menu's name, line 9 of " +
         Home(b) + "VANTO.CFG, is empty";
}
std::string RootNodeMenuMissing(const Bbs&) {
  return "\xFE Error - \\VANTO-1.MNU does not exist\nvanto: /VANTO-1.MNU: No such file or directory";
}
std::string NodeMenuFatal(const Bbs& b) {
  return "\xFE Error - File error 5 on " + Menus(b) + "VANTO-1.MNU";
}
// Why the hand-back could not replace it.
std::string NodeMenuNotAFile(const Bbs& b) {
  return "vanto: the hand-back cannot replace " + b.NodeMenu().string() + " as user " +
         EffectiveUserName() + " (not a regular file): the caller's choice is lost\n";
}

// A FIFO in the place of a file holds no bytes the door could wait for: each reads as an
// empty file does, and the door reaches the outcome an empty file gives without
// blocking. A FIFO as the node menu is no file the hand-back can replace.
TEST(FaultFileKinds, AFifoInPlaceOfAFileReadsAsEmptyAndNeverBlocks) {
  const std::vector<EndingCase> cases = {
      {"CONFIG.RA", InRa("CONFIG.RA"), Ends::Message, RootNodeMenuMissing},
      {"MODEM.RA", InRa("MODEM.RA"), Ends::Local, nullptr},
      {"EXITINFO.BBS", InNode("EXITINFO.BBS"), Ends::FatalAtStart,
       Fixed("\xFE Error - File error 100 on EXITINFO.BBS"), 100},
      {"VANTO.CFG", InHome("VANTO.CFG"), Ends::Message, MenuNameMissing, 0, EmptyCfgNotice},
      {"VANTO-1.MNU", NodeMenuOf, Ends::FatalAtHandBack, NodeMenuFatal, 5, NodeMenuNotAFile},
      {"FILEMENU.MNU", InMenus("FILEMENU.MNU"), Ends::Started, nullptr},
      {"FGROUPS.RA", InRa("FGROUPS.RA"), Ends::Started, nullptr},
      {"FILES.RA", InRa("FILES.RA"), Ends::Started, nullptr, 0, IndexDoesNotMatch},
      {"VANTO.COL", InHome("VANTO.COL"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.COL", "the default colours")},
      {"VANTO.ANS", InHome("VANTO.ANS"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.ANS", "no backdrop")},
      {"VANTO.IDX", InHome("VANTO.IDX"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.IDX", "no statistics line")},
      {"DESCRIPT\\FG1.TXT", InHome("DESCRIPT/FG1.TXT"), Ends::Started, nullptr, 0,
       NotAFile("DESCRIPT/FG1.TXT", "a blank panel")},
  };
  RunSideBySide(cases, [](const EndingCase& c) {
    SCOPED_TRACE(c.name);
    RunEnding(c, [](const fs::path& path) {
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    });
  });
}

// A device that never ends (/dev/zero) in the place of each file: the record files are
// fixed records or counted from a size, which a device has not; the door's own optional
// files are no files at all and count as absent, named, so a backdrop of zeros never
// streams to the caller; VANTO.CFG is read within a bound that no real one reaches, and
// past it is read error 100.
TEST(FaultFileKinds, ADeviceThatNeverEndsIsReadWithinABound) {
  const std::vector<EndingCase> cases = {
      // Zeros for a menu directory: the root.
      {"CONFIG.RA", InRa("CONFIG.RA"), Ends::Message, RootNodeMenuMissing},
      {"MODEM.RA", InRa("MODEM.RA"), Ends::Local, nullptr},
      // A caller of zeros stands in group 0, area 0, where ESC ESC hands back to.
      {"EXITINFO.BBS", InNode("EXITINFO.BBS"), Ends::Started, nullptr, 0, nullptr,
       "FILEMENU /FG=0 /F=0"},
      {"VANTO.CFG", InHome("VANTO.CFG"), Ends::FatalAtStart,
       [](const Bbs& b) { return "\xFE Error - File error 100 on " + Home(b) + "VANTO.CFG"; }, 100,
       PastLimit("VANTO.CFG", 14)},
      {"VANTO-1.MNU", NodeMenuOf, Ends::FatalAtHandBack, NodeMenuFatal, 5, NodeMenuNotAFile},
      {"FILEMENU.MNU", InMenus("FILEMENU.MNU"), Ends::Started, nullptr},
      {"FGROUPS.RA", InRa("FGROUPS.RA"), Ends::Started, nullptr},
      {"FILES.RA", InRa("FILES.RA"), Ends::Started, nullptr, 0, IndexDoesNotMatch},
      {"VANTO.COL", InHome("VANTO.COL"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.COL", "the default colours")},
      {"VANTO.ANS", InHome("VANTO.ANS"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.ANS", "no backdrop"), "FILEMENU /FG=1 /F=1",
       [](DoorSession& door) { EXPECT_LT(door.RawBytesReceived().size(), size_t{16384}); }},
      {"VANTO.IDX", InHome("VANTO.IDX"), Ends::Started, nullptr, 0,
       NotAFile("VANTO.IDX", "no statistics line")},
      // Said once, though the group pane tests the file again each time it has the focus.
      {"DESCRIPT\\FG1.TXT", InHome("DESCRIPT/FG1.TXT"), Ends::Started, nullptr, 0,
       NotAFile("DESCRIPT/FG1.TXT", "a blank panel"), "FILEMENU /FG=1 /F=1",
       [](DoorSession& door) {
         door.SendCaller("\x1B[C\x1B[D\x1B[C\x1B[D");
         door.WaitUntil([] { return false; }, milliseconds{300});
       }},
  };
  RunSideBySide(cases, [](const EndingCase& c) {
    SCOPED_TRACE(c.name);
    RunEnding(c, [](const fs::path& path) {
      fs::remove(path);
      fs::create_symlink("/dev/zero", path);
    });
  });
}

// A FIFO that holds more than a settings file can: the door stops at the bound instead of
// reading what a writer may go on feeding it.
TEST(FaultFileKinds, AFedFifoIsReadWithinABound) {
  std::vector<int> writers;
  const EndingCase c = {
      "VANTO.CFG", [](const Bbs& b) { return b.HomeDir() / "VANTO.CFG"; }, Ends::FatalAtStart,
      [](const Bbs& b) { return "\xFE Error - File error 100 on " + Home(b) + "VANTO.CFG"; }, 100,
      PastLimit("VANTO.CFG", 14)};
  RunEnding(c, [&writers](const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // Held open by the test, with more blanks waiting in it than the bound.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    writers.push_back(fd);
    ASSERT_GE(fcntl(fd, F_SETPIPE_SZ, 1 << 20), 1 << 17);
    const std::string blanks(1 << 17, ' ');
    ASSERT_EQ(write(fd, blanks.data(), blanks.size()), static_cast<ssize_t>(blanks.size()));
  });
  for (int fd : writers) close(fd);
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
        [](const KindCase& k, const Bbs& b, const fs::path& path) -> std::string {
          if (path.empty()) return "";
          // Unreadable for nobody: never said to be readable.
          const std::string refused = path.string() + " is there, but user " +
                                      testing::NobodyName() +
                                      " may not open it, for reading or writing: Permission denied";
          if (k.name == std::string("MODEM.RA of the node")) {
            return "vanto: " + refused + "; the door reads " + (b.RaDir() / "MODEM.RA").string() +
                   " instead\n";
          }
          if (!k.means.empty()) return TakenAsAbsent(k, refused);
          return (k.name == "MODEM.RA" ? NodeModemMissing(b) : "") + "vanto: " + refused + "\n";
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
