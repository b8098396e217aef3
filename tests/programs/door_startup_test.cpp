// The door's start-up chain as a sysop meets it: the real program, its messages on
// standard error, its exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/posix/host_user.h"
#include "programs/door_process.h"
#include "records/menu_records.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

// Runs the real door on installations with something broken or unusual and compares its exit
// status and whole standard error, in one test also the node menu and the call log, with what is
// expected. The tables hold functions where a text contains a path, since paths depend on the
// temporary directory of the DoorRun made for that row. Each loop writes the installation, applies
// the row's preparation, runs the door and builds the expected text from the same DoorRun.
// Utf8Message converts the message and adds its line end; a detail follows unconverted and brings
// its own.
struct StartupCase {
  const char* name;
  // A null function leaves the installation as Write() made it; the loop tests for that before
  // calling.
  std::function<void(DoorRun&)> prepare;  // after the installation is written
  std::vector<std::string> arguments;
  std::function<std::string(DoorRun&)> message;  // CP437, without line end
  // What standard error adds after the message: the host path of a DOS path.
  std::function<std::string(DoorRun&)> detail = nullptr;
};

// The door's message joins a file name to RA's directory and to the menu directory with a
// backslash, and to the home directory with a slash. A host directory /x/RA therefore appears as
// /x/RA\CONFIG.RA in the message, while NotThere gives the same file as /x/RA/CONFIG.RA.
std::string Ra(DoorRun& r) { return r.bbs.RaDir().string() + "\\"; }
std::string Menus(DoorRun& r) { return r.bbs.MenuDir().string() + "\\"; }
std::string Home(DoorRun& r) { return r.bbs.HomeDir().string() + "/"; }

// Removing a file that is not there is no error for fs::remove, so a misspelt name in a row shows
// up only later, as a message that differs.
void Remove(const fs::path& path) { fs::remove(path); }
// The line after a syntax message: the value, or its absence, and the range.
std::function<std::string(DoorRun&)> NodeLine(const std::string& value) {
  // The range ends the line in both wordings below, so it carries the line end for them.
  const std::string range = "a number from 0 to 65535, decimal or \"$\" and hexadecimal digits\n";
  // The returned function runs long after this one has ended, so it captures copies; references to
  // value and range would dangle.
  return [=](DoorRun&) {
    // An empty value stands for a missing argument, so this helper cannot describe an argument
    // that is present but empty.
    return value.empty() ? "vanto: no node number: the first argument is the node, " + range
                         : "vanto: node \"" + value + "\" is not " + range;
  };
}
// The unused parameter lets the function stand directly in a row's message field. The space after
// \xFE is needed by the compiler as well: a hexadecimal escape takes in every hexadecimal digit
// that follows, and the E of "Error" is one.
std::string Syntax(DoorRun&) { return "\xFE Error - Syntax:  VANTO <node> [<message?>]"; }
// The line after a message about a file looked for in one place.
std::string NotThere(const fs::path& path) {
  return "vanto: " + path.string() + ": No such file or directory\n";
}
// Why a file without write permission bits is refused: for root, whom the host lets
// through, the read-only attribute; for any other user the host's own refusal.
std::string ReadOnlyReason() {
  // The test asks for its own effective user and relies on the door running as the same one.
  return geteuid() == 0 ? "no write permission bit, the read-only attribute that binds every user"
                        : "Permission denied";
}
// RA=C:\RA, drive C the installation's root.
void OnDriveC(DoorRun& r) {
  // Both settings are needed: C:\RA leads to the RA directory below the temporary root only while
  // VANTO_DRIVE_C names that root. CONFIG.RA is not touched, so the menu directory stored in it
  // stays as it was.
  r.environment["RA"] = "C:\\RA";
  r.environment["VANTO_DRIVE_C"] = r.temp.path().string();
}

TEST(DoorStartup, FirstFailedTestStopsWithItsMessage) {
  // Most rows break one thing, which shows that the tests before it let an intact installation
  // pass. A row that breaks two settles their order: with RA empty and no argument given, the
  // message about RA must win. A new row should therefore leave intact whatever the door tests
  // earlier.
  const std::vector<StartupCase> cases = {
      {"RA unset", [](DoorRun& r) { r.environment.erase("RA"); }, {"1"},
       [](DoorRun&) { return std::string("\xFE Error - RA system environment variable not set."); }},
      {"RA empty wins over a missing argument", [](DoorRun& r) { r.environment["RA"] = ""; }, {},
       [](DoorRun&) { return std::string("\xFE Error - RA system environment variable not set."); }},
      {"CONFIG.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "CONFIG.RA"); }, {"1"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "CONFIG.RA does not exists"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "CONFIG.RA"); }},
      {"no argument", nullptr, {}, Syntax, NodeLine("")},
      {"argument 3x", nullptr, {"3x"}, Syntax, NodeLine("3x")},
      {"argument abc", nullptr, {"abc"}, Syntax, NodeLine("abc")},
      {"node above 65535", nullptr, {"65536"}, Syntax, NodeLine("65536")},
      {"negative node", nullptr, {"-1"}, Syntax, NodeLine("-1")},
      {"MODEM.RA missing everywhere", [](DoorRun& r) { Remove(r.bbs.RaDir() / "MODEM.RA"); }, {"1"},
       [](DoorRun&) { return std::string("\xFE Error - MODEM.RA does not exist"); },
       [](DoorRun& r) {
         // The door looks in its current directory, the node's, and then in RA's, so two places
         // are reported in that order. The first has the "looked for ... as" form, because the
         // name was tried without a directory; the second has the plain form of NotThere.
         return "vanto: looked for MODEM.RA as " + (r.bbs.NodeDir() / "MODEM.RA").string() +
                ": No such file or directory\n" + NotThere(r.bbs.RaDir() / "MODEM.RA");
       }},
      {"no FOSSIL on port byte 2",
       [](DoorRun& r) {
         // The variable's number is one below the port byte: byte 2 reads VANTO_PORT1, byte 4
         // VANTO_PORT3 and byte 1 VANTO_PORT0. The Fossil message keeps the byte itself.
         WriteBytes(r.bbs.RaDir() / "MODEM.RA", EncodeModem(2, 38400));
         r.environment["VANTO_PORT1"] = (r.temp.path() / "no-such-device").string();
       },
       {"1"},
       [](DoorRun& r) {
         // Both lines belong to the message here, so the inner line end is written out and
         // Utf8Message adds the last one.
         return "\xFE Error - Could not init Fossil at 2\nvanto: VANTO_PORT1=" +
                (r.temp.path() / "no-such-device").string() + ": No such file or directory";
       }},
      // A charset the line does not know is named before the line is set up.
      {"an unknown charset",
       [](DoorRun& r) {
         WriteBytes(r.bbs.RaDir() / "MODEM.RA", EncodeModem(2, 38400));
         r.environment["VANTO_PORT1"] = (r.temp.path() / "no-such-device").string();
         // An unknown charset does not stop the door: it falls back to CP437 and goes on to open
         // the line. The missing device is there to end the run, and proves by its later message
         // that the warning came first.
         r.environment["VANTO_CHARSET1"] = "latin1";
       },
       {"1"},
       [](DoorRun& r) {
         return "vanto: VANTO_CHARSET1=\"latin1\" is neither \"cp437\" nor \"utf8\"; the "
                "caller's line carries CP437\n\xFE Error - Could not init Fossil at 2\nvanto: "
                "VANTO_PORT1=" + (r.temp.path() / "no-such-device").string() +
                ": No such file or directory";
       }},
      {"MODEM.RA of the current directory comes first",
       [](DoorRun& r) {
         // The copy in RA's directory stays in place. The 4 in the message, and VANTO_PORT3 as the
         // setting that was read, show that the node directory's copy was used.
         WriteBytes(r.bbs.NodeDir() / "MODEM.RA", EncodeModem(4, 9600));
         // The row counts on descriptor 99 not being open in the door, which gives the host's text
         // for a bad descriptor.
         r.environment["VANTO_PORT3"] = "fd:99";
       },
       {"1"},
       [](DoorRun&) {
         return std::string("\xFE Error - Could not init Fossil at 4\n"
                            "vanto: VANTO_PORT3=fd:99: Bad file descriptor");
       }},
      {"a DOOR32.SYS whose handle is no number",
       [](DoorRun& r) {
         WriteBytes(r.bbs.RaDir() / "MODEM.RA", EncodeModem(1, 38400));
         WriteBytes(r.bbs.NodeDir() / "DOOR32.SYS", {'2', '\r', '\n', 'a', 'b', 'c', '\r', '\n'});
         r.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
       },
       {"1"},
       [](DoorRun&) {
         return std::string("\xFE Error - Could not init Fossil at 1\n"
                            "vanto: VANTO_PORT0=door32:DOOR32.SYS: DOOR32.SYS line 2: \"abc\" is not a handle number");
       }},
      {"EXITINFO.BBS only in RA's directory",
       [](DoorRun& r) {
         // The file is moved rather than removed: a door that also searched RA's directory, as it
         // does for MODEM.RA, would find it and get past this point. The detail accordingly names
         // one place only.
         fs::rename(r.bbs.NodeDir() / "EXITINFO.BBS", r.bbs.RaDir() / "EXITINFO.BBS");
       },
       {"1"}, [](DoorRun&) { return std::string("\xFE Error - EXITINFO.BBS does not exist"); },
       [](DoorRun& r) {
         return "vanto: looked for EXITINFO.BBS as " + (r.bbs.NodeDir() / "EXITINFO.BBS").string() +
                ": No such file or directory\n";
       }},
      {"VANTO.CFG missing", [](DoorRun& r) { Remove(r.bbs.HomeDir() / "VANTO.CFG"); }, {"1"},
       [](DoorRun& r) { return "\xFE Error - " + Home(r) + "VANTO.CFG does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.HomeDir() / "VANTO.CFG"); }},
      {"node menu missing", nullptr, {"7"},
       [](DoorRun& r) { return "\xFE Error - " + Menus(r) + "VANTO-7.MNU does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.MenuDir() / "VANTO-7.MNU"); }},
      {"hexadecimal node", nullptr, {"$A"},
       [](DoorRun& r) { return "\xFE Error - " + Menus(r) + "VANTO-10.MNU does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.MenuDir() / "VANTO-10.MNU"); }},
      {"file menu missing", [](DoorRun& r) { Remove(r.bbs.MenuDir() / "FILEMENU.MNU"); }, {"1"},
       [](DoorRun& r) { return "\xFE Error - " + Menus(r) + "FILEMENU.MNU does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.MenuDir() / "FILEMENU.MNU"); }},
      // An empty menu name is named by its line, not taken as a menu called ".MNU".
      {"file menu's name empty",
       [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", ""); },
       {"1"},
       [](DoorRun& r) {
         // An empty VANTO.CFG does not stop the door by itself. It warns that all 14 values are
         // missing and goes on with an empty file menu name, which then fails as ".MNU". The
         // expected message therefore starts with the warning and not with FEh.
         return "vanto: VANTO.CFG has 0 lines and the door reads 14: values 1 to 14 are missing, "
                "so the numbers among them are 0 and the texts empty\n\xFE Error - " + Menus(r) +
                ".MNU does not exist";
       },
       [](DoorRun& r) {
         // Stands where other rows have the host's refusal, since the cause is the empty line and
         // not a file that went missing.
         return "vanto: the file menu's name, line 9 of " + Home(r) + "VANTO.CFG, is empty\n";
       }},
      {"FGROUPS.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "FGROUPS.RA"); }, {"1"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "FGROUPS.RA does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "FGROUPS.RA"); }},
      {"FILES.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "FILES.RA"); }, {"1"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "FILES.RA does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "FILES.RA"); }},
      {"FILES.RA is a directory",
       [](DoorRun& r) {
         // The name has to be free before a directory can take it. The message is the same as for
         // a missing file; only the detail tells the two apart.
         Remove(r.bbs.RaDir() / "FILES.RA");
         fs::create_directory(r.bbs.RaDir() / "FILES.RA");
       },
       {"1"}, [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "FILES.RA does not exist"; },
       [](DoorRun& r) { return "vanto: " + (r.bbs.RaDir() / "FILES.RA").string() + ": Is a directory\n"; }},
      {"message menu missing", [](DoorRun& r) { Remove(r.bbs.MenuDir() / "MSGMENU.MNU"); },
       {"1", "M"},
       [](DoorRun& r) { return "\xFE Error - " + Menus(r) + "MSGMENU.MNU does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.MenuDir() / "MSGMENU.MNU"); }},
      {"MGROUPS.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "MGROUPS.RA"); }, {"1", "M"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "MGROUPS.RA does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "MGROUPS.RA"); }},
      {"MESSAGES.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "MESSAGES.RA"); },
       {"1", "M"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "MESSAGES.RA does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "MESSAGES.RA"); }},
      {"message mode ignores a missing file menu",
       [](DoorRun& r) {
         // Without this file the door would stop with another message if message mode tested the
         // file menu too.
         Remove(r.bbs.MenuDir() / "FILEMENU.MNU");
         // Gives the run a known place to stop, one that is reached only after the file menu has
         // been passed over.
         Remove(r.bbs.RaDir() / "MESSAGES.RA");
       },
       {"1", "M"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "MESSAGES.RA does not exist"; },
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "MESSAGES.RA"); }},
      // The file is there: standard error says why it counts as absent, and for whom.
      {"a read-only node menu counts as absent",
       [](DoorRun& r) { fs::permissions(r.bbs.NodeMenu(), fs::perms::owner_read | fs::perms::group_read); },
       {"1"}, [](DoorRun& r) { return "\xFE Error - " + Menus(r) + "VANTO-1.MNU does not exist"; },
       [](DoorRun& r) {
         // The expected text depends on who runs the tests: both the user name and the reason are
         // worked out at run time, so the row holds for root and for ordinary users.
         return "vanto: " + r.bbs.NodeMenu().string() +
                " is there, but vanto opens it for writing as well, as user " + EffectiveUserName() +
                ": " + ReadOnlyReason() + "\n";
       }},
      // A DOS path names its host path on standard error.
      {"CONFIG.RA missing on drive C",
       [](DoorRun& r) {
         Remove(r.bbs.RaDir() / "CONFIG.RA");
         OnDriveC(r);
       },
       {"1"}, [](DoorRun&) { return std::string("\xFE Error - C:\\RA\\CONFIG.RA does not exists"); },
       [](DoorRun& r) {
         return "vanto: looked for C:\\RA\\CONFIG.RA as " + r.temp.path().string() +
                "/RA/CONFIG.RA: No such file or directory\n";
       }},
      {"RA's directory missing on drive C: where it was looked for",
       [](DoorRun& r) {
         // With the whole directory gone the detail still gives the full host path down to
         // CONFIG.RA, just as when the file alone is missing.
         fs::remove_all(r.bbs.RaDir());
         OnDriveC(r);
       },
       {"1"}, [](DoorRun&) { return std::string("\xFE Error - C:\\RA\\CONFIG.RA does not exists"); },
       [](DoorRun& r) {
         return "vanto: looked for C:\\RA\\CONFIG.RA as " + r.temp.path().string() +
                "/RA/CONFIG.RA: No such file or directory\n";
       }},
      // A drive that no variable maps is named, with its variable.
      {"RA on a drive that is not mapped", [](DoorRun& r) { r.environment["RA"] = "C:\\RA"; }, {"1"},
       [](DoorRun&) { return std::string("\xFE Error - C:\\RA\\CONFIG.RA does not exists"); },
       [](DoorRun&) { return std::string("vanto: drive C: is not mapped: VANTO_DRIVE_C is not set\n"); }},
      {"RA on a drive mapped to nothing",
       [](DoorRun& r) {
         OnDriveC(r);
         // Has to come after OnDriveC, which would otherwise overwrite the empty value with the
         // root. A variable that is set but empty is reported as "is empty", one that is absent as
         // "is not set".
         r.environment["VANTO_DRIVE_C"] = "";
       },
       {"1"}, [](DoorRun&) { return std::string("\xFE Error - C:\\RA\\CONFIG.RA does not exists"); },
       [](DoorRun&) { return std::string("vanto: drive C: is not mapped: VANTO_DRIVE_C is empty\n"); }},
      {"a menu directory on a drive that is not mapped",
       [](DoorRun& r) { WriteBytes(r.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("d:\\MENUS", "")); },
       {"1"}, [](DoorRun&) { return std::string("\xFE Error - d:\\MENUS\\VANTO-1.MNU does not exist"); },
       [](DoorRun&) { return std::string("vanto: drive D: is not mapped: VANTO_DRIVE_D is not set\n"); }},
      {"node menu missing in a menu directory on drive C",
       [](DoorRun& r) {
         OnDriveC(r);
         // OnDriveC changes only the environment, so CONFIG.RA is rewritten to give the menu
         // directory as a DOS path too; otherwise the message would carry the host path.
         WriteBytes(r.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("C:\\RA\\MENUS", ""));
       },
       {"7"}, [](DoorRun&) { return std::string("\xFE Error - C:\\RA\\MENUS\\VANTO-7.MNU does not exist"); },
       [](DoorRun& r) {
         return "vanto: looked for C:\\RA\\MENUS\\VANTO-7.MNU as " + r.temp.path().string() +
                "/RA/MENUS/VANTO-7.MNU: No such file or directory\n";
       }},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh installation for each row keeps one row's removals and settings away from the next.
    DoorRun run;
    run.Write();
    // Has to follow Write(), which would put back the files that a row takes away.
    if (c.prepare) c.prepare(run);
    ProcessResult result = run.Run(c.arguments);
    // Ends the test at once: the output of a door that ran out of time says nothing about its
    // messages.
    ASSERT_FALSE(result.timed_out);
    // A start-up test that fails still exits with 0; only the file errors of the last test in this
    // file give a number.
    EXPECT_EQ(result.status, 0);
    // Compared as a whole, so an additional warning or a line out of order fails the row as well.
    EXPECT_EQ(result.err, Utf8Message(c.message(run)) + (c.detail ? c.detail(run) : ""));
    EXPECT_EQ(result.out, "");
  }
}

// The BBS runs the node menu after the door whatever happened, so a start-up that fails
// must not leave the previous caller's pick in it: this caller's own area as ESC ESC
// would hand it back where EXITINFO.BBS and VANTO.CFG are read, else the old command
// without its area switches. Record 1, the rest of the field and the file's length stay.
TEST(DoorStartup, AFailedStartForgetsThePreviousPick) {
  const std::string previous = "FILEMENU /FG=3 /F=42";
  // Builds the complete node menu around a command for record 2. It serves twice, as the file put
  // in place before the run and as the file expected after it, so both share each byte outside the
  // command.
  auto menu_with = [](const std::string& command) {
    Bytes bytes = NodeMenuBytes("FILEMENU /FG=3 /F=42");
    // resize() fills only what it adds, so the records already built are kept and the filler makes
    // a rewritten or shortened tail visible.
    bytes.resize(3 * kMenuRecordSize, 0x55);  // a third record the door leaves alone
    // The field starts with one length byte, which limits a command to 255 characters; the text
    // follows directly.
    bytes[kMenuRecordSize + kMenuDataOffset] = static_cast<uint8_t>(command.size());
    // Only the command's own characters are overwritten, so the rest of a longer old one stays.
    // "FILEMENU" sets the length to 8 and leaves the 12 characters " /FG=3 /F=42" behind it, and
    // the door must leave the same bytes.
    std::copy(command.begin(), command.end(),
              bytes.begin() + kMenuRecordSize + kMenuDataOffset + 1);
    return bytes;
  };
  struct Case {
    const char* name;
    std::function<void(DoorRun&)> prepare;
    std::vector<std::string> environment;  // NAME=value
    std::function<std::string(DoorRun&)> message;
    std::string command;  // record 2 afterwards
    std::string done;     // how the line goes on after the previous pick
    std::function<std::string(DoorRun&)> detail = nullptr;  // the line after the message
    // 0 where a start-up test stops the door, the error's number where a file error does.
    int status = 0;
  };
  // Shared by the rows that stop before VANTO.CFG is read: the file menu's name comes from that
  // file, so the door cannot build this caller's command and only cuts the switches off the old
  // one.
  const std::string stripped =
      "\"FILEMENU\", without its area switches (not this caller's own area: the door stopped "
      "before it read VANTO.CFG)";
  const std::vector<Case> cases = {
      {"VANTO.CFG missing", [](DoorRun& r) { Remove(r.bbs.HomeDir() / "VANTO.CFG"); }, {},
       [](DoorRun& r) { return "\xFE Error - " + Home(r) + "VANTO.CFG does not exist"; },
       "FILEMENU", stripped,
       [](DoorRun& r) { return NotThere(r.bbs.HomeDir() / "VANTO.CFG"); }},
      // Never a command without its menu.
      {"VANTO.CFG empty", [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", ""); }, {},
       [](DoorRun& r) {
         return "vanto: VANTO.CFG has 0 lines and the door reads 14: values 1 to 14 are missing, "
                "so the numbers among them are 0 and the texts empty\n\xFE Error - " + Menus(r) +
                ".MNU does not exist";
       },
       "FILEMENU",
       "",  // set below: it names the empty line
       [](DoorRun& r) {
         return "vanto: the file menu's name, line 9 of " + Home(r) + "VANTO.CFG, is empty\n";
       }},
      {"EXITINFO.BBS missing", [](DoorRun& r) { Remove(r.bbs.NodeDir() / "EXITINFO.BBS"); }, {},
       [](DoorRun&) { return std::string("\xFE Error - EXITINFO.BBS does not exist"); }, "FILEMENU",
       stripped, [](DoorRun& r) {
         return "vanto: looked for EXITINFO.BBS as " + (r.bbs.NodeDir() / "EXITINFO.BBS").string() +
                ": No such file or directory\n";
       }},
      {"FILES.RA missing", [](DoorRun& r) { Remove(r.bbs.RaDir() / "FILES.RA"); }, {},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "FILES.RA does not exist"; },
       "FILEMENU /FG=2 /F=5", "this caller's own area, as ESC ESC would: \"FILEMENU /FG=2 /F=5\"",
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "FILES.RA"); }},
      {"FILES.RA missing, the area alone", [](DoorRun& r) { Remove(r.bbs.RaDir() / "FILES.RA"); },
       {"VANTO_HANDBACK=area"},
       [](DoorRun& r) { return "\xFE Error - " + Ra(r) + "FILES.RA does not exist"; },
       "FILEMENU /F=5", "this caller's own area, as ESC ESC would: \"FILEMENU /F=5\"",
       [](DoorRun& r) { return NotThere(r.bbs.RaDir() / "FILES.RA"); }},
      // A fatal file error at start-up is a start-up that fails too.
      {"VANTO.COL malformed", [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.COL", "x\r\n"); },
       {}, [](DoorRun& r) { return "\xFE Error - File error 106 on " + Home(r) + "VANTO.COL"; },
       "FILEMENU /FG=2 /F=5", "this caller's own area, as ESC ESC would: \"FILEMENU /FG=2 /F=5\"",
       [](DoorRun&) {
         // By the time VANTO.COL is read the door knows the caller's area and the menu's name, so
         // this row expects the full hand-back and not the stripped command.
         return std::string("vanto: VANTO.COL line 1: \"x\": the first word is not a number from 0 "
                            "to 255\n");
       },
       106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun run;
    // Group 2 and area 5 differ from the 3 and 42 of the previous pick, so the command found
    // afterwards shows which of them it came from. They are set before Write() so that the
    // installation is written with them.
    run.bbs.caller.FileGroup = 2;
    run.bbs.caller.FileArea = 5;
    run.Write();
    // Replaces the node menu that Write() made, so it must come after it and before the door runs.
    WriteBytes(run.bbs.NodeMenu(), menu_with(previous));
    for (const std::string& setting : c.environment) {
      // Splits at the first "=": "VANTO_HANDBACK=area" sets VANTO_HANDBACK to "area", and a value
      // could itself contain "=".
      run.environment[setting.substr(0, setting.find('='))] = setting.substr(setting.find('=') + 1);
    }
    const std::filesystem::path log = run.bbs.root / "calls.log";
    run.environment["VANTO_LOG"] = log.string();
    // Called without a test for null, unlike in the first table, so each row here must supply a
    // preparation.
    c.prepare(run);
    ProcessResult result = run.Run({"1"});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status);
    // Comparing all bytes covers record 1, the rest of the command field, the third record and the
    // file's length at once.
    EXPECT_EQ(ReadBytes(run.bbs.NodeMenu()), menu_with(c.command));
    // The call log names what the node menu now holds.
    // The call log names what the node menu now holds, after the cause line.
    const Bytes logged = ReadBytes(log);
    const std::string logged_text(logged.begin(), logged.end());
    // Needs a detail in each row, since the function is called here without a test for null.
    std::string cause = c.detail(run);
    // Cuts out the text between "vanto: ", which is 7 characters long, and the first line end. For
    // "vanto: abc\n" the line end is at 10, so 10 - 7 = 3 characters are taken from position 7.
    cause = cause.substr(std::string("vanto: ").size(), cause.find('\n') - 7);
    // The log puts the cause in double quotes, so those inside it are expected as single ones: "x"
    // in the VANTO.COL row is logged as 'x'.
    std::replace(cause.begin(), cause.end(), '"', '\'');
    // The command follows the cause without quotes. The space searched for behind it keeps "/F=5"
    // from matching a longer number such as "/F=55".
    EXPECT_NE(logged_text.find("\"" + cause + "\" " + c.command + " "), std::string::npos)
        << logged_text;
    // Case::done is a plain string and cannot hold the home directory, which exists only once this
    // row's DoorRun does. The row that leaves it empty gets its text here.
    const std::string done =
        c.done.empty() ? "\"FILEMENU\", without its area switches (not this caller's own area: "
                         "the file menu's name, line 9 of " + Home(run) + "VANTO.CFG, is empty)"
                       : c.done;
    // The line about the node menu comes last, after the message and its cause, and quotes the old
    // command as well as the new.
    EXPECT_EQ(result.err, Utf8Message(c.message(run)) + (c.detail ? c.detail(run) : "") +
                              "vanto: the start-up failed, so record 2 of " +
                              run.bbs.NodeMenu().string() + " no longer names the previous pick, \"" +
                              previous + "\", but " + done + "\n");
  }
}

// A setting the door does not know is named at the very start, so the sysop reads it
// even when a start-up test stops the door.
TEST(DoorStartup, UnknownSettingsAreNamedBeforeAnyStop) {
  DoorRun run;
  run.Write();
  // Makes the very first start-up test fail, so the two warnings can appear only if the settings
  // are examined before it.
  run.environment.erase("RA");
  // Neither bad value stops the door; each warning ends with the default that is used instead.
  run.environment["VANTO_HANDBACK"] = "both";
  run.environment["VANTO_IDLE_LIMIT"] = "5m";
  ProcessResult result = run.Run({"1"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "vanto: VANTO_HANDBACK=\"both\" is neither \"group-area\" nor \"area\"; the "
            "hand-back names group and area\n"
            "vanto: VANTO_IDLE_LIMIT=\"5m\" is not a number of seconds from 0 to 4294967; no "
            "idle limit\n" +
                Utf8Message("\xFE Error - RA system environment variable not set."));
}

// A drive letter and lower-case names are found as DOS finds them.
TEST(DoorStartup, DrivesAndLowerCaseNames) {
  DoorRun run;
  run.Write();
  for (const char* name : {"CONFIG.RA", "MODEM.RA", "FGROUPS.RA", "FILES.RA"}) {
    std::string lower(name);
    // tolower takes an int that must be in the range of unsigned char, so a char is cast before
    // the call in case it is negative.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::rename(run.bbs.RaDir() / name, run.bbs.RaDir() / lower);
  }
  fs::rename(run.bbs.NodeDir() / "EXITINFO.BBS", run.bbs.NodeDir() / "exitinfo.bbs");
  // Comes after the renames inside the directory because RaDir() keeps returning the old path,
  // which leads nowhere on the host from here on.
  fs::rename(run.bbs.RaDir(), run.temp.path() / "ra");
  // The drive letter is in lower case as well, while the variable that maps it is VANTO_DRIVE_C.
  run.environment["RA"] = "c:\\RA";
  run.environment["VANTO_DRIVE_C"] = run.temp.path().string();
  // The menu directory in CONFIG.RA still names the old path, which DOS finds in the
  // renamed directory, so the node menu test is the first to fail: every file before it
  // was found. Standard error says where it was looked for.
  ProcessResult result = run.Run({"9"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  // MenuDir() still gives the path as CONFIG.RA has it, with RA in upper case; the expected detail
  // pairs it with the "ra" directory where the search really went.
  const std::string menu = run.bbs.MenuDir().string() + "\\VANTO-9.MNU";
  // The cause line names host paths as the host writes them, with "/" alone.
  EXPECT_EQ(result.err, Utf8Message("\xFE Error - " + menu + " does not exist") +
                            "vanto: looked for " + (run.bbs.MenuDir() / "VANTO-9.MNU").string() +
                            " as " + (run.temp.path() / "ra" / "MENUS" / "VANTO-9.MNU").string() +
                            ": No such file or directory\n");
}

// A case where a file is present but cannot be used. The loop builds the message from status and
// file, so a row supplies only the parts that vary.
struct FatalCase {
  const char* name;
  std::function<void(DoorRun&)> prepare;
  // Used twice: as the number in the message and as the door's exit status. A short record gives
  // 100, a malformed number 106.
  int status;
  // As the door itself names it: EXITINFO.BBS without a directory, the files of the home directory
  // with their full path.
  std::function<std::string(DoorRun&)> file;  // the file the report names
  std::string detail;  // what standard error adds after the report
};

TEST(DoorStartup, FatalFileErrorsReportTheirNumber) {
  auto cfg = [](DoorRun& r) { return Home(r) + "VANTO.CFG"; };
  auto col = [](DoorRun& r) { return Home(r) + "VANTO.COL"; };
  auto not_a_number = [](const std::string& where, const std::string& line) {
    return "vanto: " + where + ": \"" + line + "\": the first word is not a number from 0 to 255\n";
  };
  const std::vector<FatalCase> cases = {
      {"EXITINFO.BBS one byte short",
       [](DoorRun& r) {
         Bytes bytes = EncodeExitInfo(RaInstallation::DefaultCaller());
         // One byte less than a full record is enough: the door must refuse it and not go on with
         // a partly filled caller.
         bytes.pop_back();
         WriteBytes(r.bbs.NodeDir() / "EXITINFO.BBS", bytes);
       },
       100, [](DoorRun&) { return std::string("EXITINFO.BBS"); }, ""},
      {"exitinfo.bbs in lower case one byte short",
       [](DoorRun& r) {
         Bytes bytes = EncodeExitInfo(RaInstallation::DefaultCaller());
         bytes.pop_back();
         // On a host that tells upper from lower case both files would otherwise exist side by
         // side, and the door could find the complete one.
         fs::remove(r.bbs.NodeDir() / "EXITINFO.BBS");
         WriteBytes(r.bbs.NodeDir() / "exitinfo.bbs", bytes);
       },
       100, [](DoorRun&) { return std::string("EXITINFO.BBS"); },
       "vanto: EXITINFO.BBS is exitinfo.bbs here\n"},
      {"malformed number x7",
       [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", "2\r\nx7\r\n"); }, 106, cfg,
       not_a_number("VANTO.CFG line 2", "x7")},
      {"number with a semicolon", [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", "7;\r\n"); },
       106, cfg, not_a_number("VANTO.CFG line 1", "7;")},
      {"setting above 255, after empty lines",
       [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", "\r\n\n\r\n256 columns\r\n"); },
       106, cfg, not_a_number("VANTO.CFG line 4", "256 columns")},
      {"negative setting", [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", "-1\r\n"); },
       106, cfg, not_a_number("VANTO.CFG line 1", "-1")},
      {"70 zeros and an x",
       [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.CFG", std::string(70, '0') + "x\r\n"); },
       106, cfg, not_a_number("VANTO.CFG line 1", std::string(60, '0') + "...")},
      {"colour out of range", [](DoorRun& r) { WriteText(r.bbs.HomeDir() / "VANTO.COL", "15\r\n$100\r\n"); },
       106, col, not_a_number("VANTO.COL line 2", "$100")},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun run;
    run.Write();
    c.prepare(run);
    ProcessResult result = run.Run({"1"});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status);
    // The number in the message and the exit status come from the same field, so the two cannot
    // drift apart in a row.
    EXPECT_EQ(result.err,
              Utf8Message("\xFE Error - File error " + std::to_string(c.status) + " on " + c.file(run)) +
                  c.detail);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace vanto::testing
