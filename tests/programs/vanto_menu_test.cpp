// vanto-menu as a sysop runs it: the node menus it writes into the menu directory that
// CONFIG.RA names, what it leaves alone, what --check reports, and its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/posix/host_user.h"
#include "records/menu_records.h"
#include "setup/menu_program.h"
#include "support/fake_platform.h"
#include "support/process_runner.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

namespace fs = std::filesystem;

// A BBS whose node menus are left to the program.
struct MenuRun {
  // Declared before bbs because members are built in the order they are declared, and bbs takes
  // its root from temp.path().
  TempDir temp;
  RaInstallation bbs{temp.path()};
  // Tests edit this map between runs, erasing RA or adding a VANTO_DRIVE_ or VANTO_PORT0 entry.
  // Run copies it into a new ProcessSpec each time, so an edit counts from the next Run on.
  std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}};

  // Write lays down a complete installation, node 1's menu included. That menu is removed again so
  // that a file at bbs.NodeMenu() can only come from the program or from the test itself, which is
  // what the checks that nothing was written rely on.
  MenuRun() {
    bbs.Write();
    fs::remove(bbs.NodeMenu());
    environment["RA"] = bbs.RaDir().string();
  }
  // The menu directory as the program names it: CONFIG.RA's text and a backslash.
  std::string Menus() const { return bbs.MenuDir().string() + "\\"; }
  // No separator at the end: the expected texts add the backslash or the slash that the message in
  // question prints.
  std::string Door() const { return bbs.HomeDir().string(); }

  // Starts the program once with the current environment and returns its status and both output
  // streams. The program can be given as another path to the same binary, such as a symlink, and
  // the directory matters wherever the program takes something from where it stands.
  ProcessResult Run(const std::vector<std::string>& arguments,
                    fs::path program = VantoMenuBinary(), fs::path directory = {}) {
    ProcessSpec process;
    process.program = std::move(program);
    process.arguments = arguments;
    process.environment = environment;
    // The default is the root of the installation and not the node directory. Tests about a
    // relative menu directory, EXITINFO.BBS or the node's MODEM.RA therefore pass bbs.NodeDir()
    // themselves.
    process.directory = directory.empty() ? temp.path() : std::move(directory);
    return RunProcess(process);
  }
};

// The bytes of a whole node menu whose second record goes to back_menu. Tests compare the
// program's files with it and also write it as a ready-made menu. It is not the member
// bbs.NodeMenu(), which is the path of node 1's file.
Bytes NodeMenu(const std::string& back_menu) { return NodeMenuRecords(back_menu); }
// The check's lines of the menus, before those of the door's own files.
std::string MenuLines(const std::string& out) { return out.substr(0, out.find("VANTO.COL: ")); }

// Nodes may be given singly and as ranges in one command. The report runs in ascending order
// whatever the order of the arguments, so 3 followed by 1-2 prints 1, 2, 3.
TEST(VantoMenu, WritesEachNodeOfARangeIntoTheMenuDirectory) {
  MenuRun run;
  ProcessResult result = run.Run({"3", "1-2"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "node 1: wrote " + run.Menus() + "VANTO-1.MNU\n" +
                            "node 2: wrote " + run.Menus() + "VANTO-2.MNU\n" +
                            "node 3: wrote " + run.Menus() + "VANTO-3.MNU\n");
  EXPECT_EQ(result.err, "");
  for (int node : {1, 2, 3})
    EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / ("VANTO-" + std::to_string(node) + ".MNU")),
              NodeMenu("MAIN"));

  // Both spellings of the option, with a separate value and with an equals sign. The later one
  // wins, so START /M=2 replaces AREAS, and it holds for node 4 although it stands after the node.
  result = run.Run({"--back", "AREAS", "4", "--back=START /M=2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / "VANTO-4.MNU"), NodeMenu("START /M=2"));
}

// CONFIG.RA holding a DOS path with a mapped drive, the directories spelt otherwise on
// the host: the menu lands where the door will look for it, and the message shows both.
TEST(VantoMenu, FindsTheMenuDirectoryThroughDrivesAndAnyCase) {
  MenuRun run;
  // Made in lower case on purpose, while CONFIG.RA below says BBS\MENUS: each part of the path has
  // to be matched without regard to case.
  fs::create_directories(run.temp.path() / "dos" / "bbs" / "menus");
  WriteBytes(run.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("D:\\BBS\\MENUS", ""));
  fs::rename(run.bbs.RaDir() / "CONFIG.RA", run.bbs.RaDir() / "config.ra");
  // RA is the bare root of a mapped drive, so the program asks for C:\CONFIG.RA. Drive C leads to
  // RaDir(), where the file is now spelt config.ra.
  run.environment["RA"] = "C:\\";
  run.environment["VANTO_DRIVE_C"] = run.bbs.RaDir().string();
  run.environment["VANTO_DRIVE_D"] = (run.temp.path() / "dos").string();
  ProcessResult result = run.Run({"7"});
  EXPECT_EQ(result.status, 0) << result.err;
  // D:\BBS\MENUS traced: drive D is temp/dos, BBS finds bbs and MENUS finds menus. VANTO-7.MNU
  // does not exist yet, so it gets the program's own spelling.
  const fs::path host = run.temp.path() / "dos" / "bbs" / "menus" / "VANTO-7.MNU";
  // The host path follows in parentheses because it differs from the DOS name. Where CONFIG.RA
  // holds a host path, as in the test above, the message shows the one name only.
  EXPECT_EQ(result.out, "node 7: wrote D:\\BBS\\MENUS\\VANTO-7.MNU (" + host.string() + ")\n");
  EXPECT_EQ(ReadBytes(host), NodeMenu("MAIN"));
}

// Whether an existing menu is a failure depends on whether the door could use it. An unusable one
// is refused with status 1, a usable one is kept with status 0, and --force replaces either.
TEST(VantoMenu, AnExistingMenuIsKeptUnlessForced) {
  MenuRun run;
  // 1000 bytes are more than the 928 of two records, so the length is not what is objected to.
  // 0x55 is both the number 85 and the letter U, which is why the message shows type 85 and a text
  // of 85 U's.
  const Bytes old_menu(1000, 0x55);
  WriteBytes(run.bbs.MenuDir() / "vanto-2.mnu", old_menu);  // any spelling counts
  // Node 2 in the middle of the range fails, yet node 3 after it is still written: one refused
  // node makes the status 1 but does not end the run.
  ProcessResult result = run.Run({"1-3"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "node 1: wrote " + run.Menus() + "VANTO-1.MNU\n" +
                            "node 3: wrote " + run.Menus() + "VANTO-3.MNU\n");
  EXPECT_EQ(result.err, "vanto-menu: node 2: " + run.Menus() + "VANTO-2.MNU (" +
                            (run.bbs.MenuDir() / "vanto-2.mnu").string() +
                            ") exists but record 2 does not run by itself (its hot key is not "
                            "the one byte 01h, Ctrl-A); record 2: type 85, data \"" +
                            std::string(85, 'U') + "\"; left as it is (--force replaces it)\n");
  EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / "vanto-2.mnu"), old_menu);

  // Run again, as a set-up script is: the menus the door can use are kept, the second
  // record the door rewrote included, and that is no failure.
  Bytes handed_back = NodeMenu("FILEMENU /FG=1 /F=5");
  // Record 2 now names FILEMENU and not the MAIN this program would write. The menu still counts
  // as ready, so the decision rests on what the door can use and not on equality with the
  // program's own output.
  WriteBytes(run.bbs.MenuDir() / "VANTO-3.MNU", handed_back);
  result = run.Run({"1", "3"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "node 1: kept " + run.Menus() + "VANTO-1.MNU, ready for the door "
                            "(--force replaces it)\n" +
                            "node 3: kept " + run.Menus() + "VANTO-3.MNU, ready for the door "
                            "(--force replaces it)\n");
  // A kept menu is reported on standard output, a refused one on standard error, so a script sees
  // an empty error stream when there is nothing to do.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / "VANTO-3.MNU"), handed_back);

  result = run.Run({"--force", "2"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Read under the old lower-case name: --force writes through to the file that is there. A second
  // file under the upper-case name would leave two menus for node 2 on a host that tells case
  // apart.
  EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / "vanto-2.mnu"), NodeMenu("MAIN"));
  EXPECT_FALSE(fs::exists(run.bbs.MenuDir() / "VANTO-2.MNU"))
      << "the replaced file keeps its spelling";
}

// Each case spoils one thing in an otherwise good installation. All must end with status 1, an
// empty standard output, exactly the expected error text and no menu for node 1.
TEST(VantoMenu, ProblemsThatLeaveNothingWritten) {
  // prepare changes the installation or the environment, and message builds the expected text from
  // the same run. The text leaves out the first "vanto-menu: " and the last line end, which the
  // loop adds; a message of several lines carries the prefix of its later lines itself.
  struct Case {
    const char* name;
    std::function<void(MenuRun&)> prepare;
    std::function<std::string(MenuRun&)> message;
    // The default lets nearly all cases leave the field out. Only the last one gives a range, as
    // it needs two failing nodes.
    const char* nodes = "1";
  };
  const std::vector<Case> cases = {
      {"RA unset", [](MenuRun& r) { r.environment.erase("RA"); },
       [](MenuRun&) {
         return std::string("RA is not set: it names RA's system directory, as for the door");
       }},
      {"CONFIG.RA missing", [](MenuRun& r) { fs::remove(r.bbs.RaDir() / "CONFIG.RA"); },
       [](MenuRun& r) {
         // Two lines: first the name as the program built it from RA, with a backslash, then the
         // host path that was tried and the system's reason.
         return r.bbs.RaDir().string() + "\\CONFIG.RA does not exist\nvanto-menu: " +
                (r.bbs.RaDir() / "CONFIG.RA").string() + ": No such file or directory";
       }},
      {"CONFIG.RA names no menu directory",
       [](MenuRun& r) { WriteBytes(r.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("", "")); },
       [](MenuRun& r) { return r.bbs.RaDir().string() + "\\CONFIG.RA names no menu directory"; }},
      {"a menu name of control bytes is shown as glyphs",
       [](MenuRun& r) {
         // An escape sequence that would turn a terminal's text red if it were printed raw. The
         // message must show byte 1Bh as the arrow it stands for in code page 437, U+2190, so a
         // name from CONFIG.RA cannot steer the sysop's terminal.
         WriteBytes(r.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("\x1B[31m", ""));
       },
       [](MenuRun&) {
         return std::string("node 1: cannot write \u2190[31m\\VANTO-1.MNU: path not found (DOS error 3)");
       }},
      {"no menu directory", [](MenuRun& r) { fs::remove_all(r.bbs.MenuDir()); },
       [](MenuRun& r) {
         // The program does not create a menu directory that is missing. It reports path not found
         // for the node and leaves the directory to the sysop.
         return "node 1: cannot write " + r.Menus() + "VANTO-1.MNU: path not found (DOS error 3)";
       }},
      // CONFIG.RA is read as the door reads it, with the door's reasons.
      {"RA on a drive that is not mapped", [](MenuRun& r) { r.environment["RA"] = "C:\\RA"; },
       [](MenuRun&) {
         return std::string("C:\\RA\\CONFIG.RA does not exist\n"
                            "vanto-menu: drive C: is not mapped: VANTO_DRIVE_C is not set");
       }},
      {"CONFIG.RA on drive C, missing",
       [](MenuRun& r) {
         fs::remove(r.bbs.RaDir() / "CONFIG.RA");
         r.environment["RA"] = "C:\\RA";
         // With drive C on temp, C:\RA\CONFIG.RA comes out at the installation's own RA directory.
         // The DOS name and the host path differ here, so the second line reads "looked for ... as
         // ...", unlike the earlier case where RA was a host path already.
         r.environment["VANTO_DRIVE_C"] = r.temp.path().string();
       },
       [](MenuRun& r) {
         return "C:\\RA\\CONFIG.RA does not exist\nvanto-menu: looked for C:\\RA\\CONFIG.RA as " +
                (r.bbs.RaDir() / "CONFIG.RA").string() + ": No such file or directory";
       }},
      // Every node fails alike: the reason is said once.
      {"a menu directory on a drive that is not mapped",
       [](MenuRun& r) { WriteBytes(r.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("D:\\MENUS", "")); },
       [](MenuRun&) {
         // Three lines for two nodes: node 1's failure, the unmapped drive as its cause, then node
         // 2's failure without the cause repeated.
         return std::string(
             "node 1: cannot write D:\\MENUS\\VANTO-1.MNU: path not found (DOS error 3)\n"
             "vanto-menu: drive D: is not mapped: VANTO_DRIVE_D is not set\n"
             "vanto-menu: node 2: cannot write D:\\MENUS\\VANTO-2.MNU: path not found (DOS error 3)");
       },
       "1-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run;
    // prepare has to come before the run, and message is called only after it, so the expected
    // text describes the installation as it was left.
    c.prepare(run);
    ProcessResult result = run.Run({c.nodes});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vanto-menu: " + c.message(run) + "\n");
    EXPECT_FALSE(fs::exists(run.bbs.NodeMenu()));
  }
}

// A wrong command line ends with status 2, apart from the 1 of a node that failed, and points to
// --help. The limits are tried just past their edge: 65536 for a node and 136 characters for a
// back menu.
TEST(VantoMenu, UsageErrorsExitTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // In the first case the inner empty braces are an empty argument list. A leading hyphen always
  // makes an option here, so -1 is an unknown option and not a bad node number, while 1- is a
  // range without its end.
  const std::vector<Case> cases = {
      {{}, "no node given"},
      {{"--force"}, "no node given"},
      {{"x"}, "not a node number or range of nodes (0 to 65535): x"},
      {{"3-1"}, "not a node number or range of nodes (0 to 65535): 3-1"},
      {{"65536"}, "not a node number or range of nodes (0 to 65535): 65536"},
      {{"1-"}, "not a node number or range of nodes (0 to 65535): 1-"},
      {{"-1"}, "unknown option -1"},
      {{"--node", "1"}, "unknown option --node"},
      {{"1", "--back"}, "--back takes a value"},
      {{"1", "--back="}, "--back takes a menu of 1 to 135 characters"},
      {{"1", "--back", std::string(136, 'M')}, "--back takes a menu of 1 to 135 characters"},
      {{"--check", "--force", "1"}, "--check writes nothing: --force and --back do not go with it"},
      {{"--door", "/srv/bbs/doors/vanto", "1"},
       "--door names where --check reads VANTO.CFG: it goes with --check only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MenuRun run;
    ProcessResult result = run.Run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vanto-menu: " + c.message + "\nTry 'vanto-menu --help'.\n");
    // Several of these command lines hold a good node 1 as well. Its menu must still be absent, so
    // the whole command line has to be judged before the first file is written.
    EXPECT_FALSE(fs::exists(run.bbs.NodeMenu()));
  }
  // --help wins even after a node number: the usage is printed, the status is 0 and node 1 is not
  // written.
  MenuRun run;
  ProcessResult help = run.Run({"1", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this line.
  EXPECT_EQ(help.out.rfind("usage: vanto-menu [options] <node>[-<node>]...\n", 0), 0u) << help.out;
  EXPECT_FALSE(fs::exists(run.bbs.NodeMenu()));
}

// One menu of each kind in one directory; the report names each as the door would meet it.
TEST(VantoMenu, CheckReportsEachNodeMenuAndTheMenusOfVantoCfg) {
  MenuRun run;
  // Node 2 is left out so that it is missing in the report. Nodes 4 and 5 are written properly
  // here and spoilt below.
  ASSERT_EQ(run.Run({"1", "4", "5"}).status, 0);
  // 500 bytes hold one whole record of 464 and 36 bytes of the second, short of the 928 that two
  // records take.
  WriteBytes(run.bbs.MenuDir() / "VANTO-3.MNU", Bytes(500, 0));
  Bytes letter_key = NodeMenu("MAIN");
  // 464 skips the first record and 268 leads to the hot key in the second, file offset 732. Only
  // that byte changes, so the report can still read type 1 and MAIN from the record while finding
  // that it does not run by itself.
  letter_key[464 + 268] = 'A';
  WriteBytes(run.bbs.MenuDir() / "VANTO-4.MNU", letter_key);
  // No write bit for anyone. Root could open the file all the same, so the program has to judge by
  // the mode; the expected reason below therefore depends on whether the tests run as root.
  fs::permissions(run.bbs.MenuDir() / "VANTO-5.MNU", fs::perms::owner_read | fs::perms::group_read);
  fs::remove(run.bbs.MenuDir() / "MSGMENU.MNU");

  // --door is needed because the binary started here does not lie in the door's directory, and
  // without the option VANTO.CFG is looked for beside the program.
  ProcessResult result = run.Run({"--check", "1-5", "--door", run.Door()});
  EXPECT_EQ(result.status, 1);
  const std::string m = run.Menus();
  // One line for each node in order, then the menu directory, VANTO.CFG and the menus it names.
  // Several node menus lead to MAIN, but the back menu is listed once.
  EXPECT_EQ(MenuLines(result.out),
            "node 1: " + m + "VANTO-1.MNU: ok, record 2: type 1 (goto menu), data \"MAIN\"\n"
            "node 2: " + m + "VANTO-2.MNU: missing\n"
            "node 3: " + m + "VANTO-3.MNU: 500 bytes: fewer than the two records (928 bytes) "
            "the door needs\n"
            "node 4: " + m + "VANTO-4.MNU: record 2 does not run by itself (its hot key is not "
            "the one byte 01h, Ctrl-A); record 2: type 1 (goto menu), data \"MAIN\"\n"
            "node 5: " + m + "VANTO-5.MNU: read-only for user " + EffectiveUserName() + " (" +
            (geteuid() == 0 ? "no write permission bit, the read-only attribute that binds every user"
                            : "Permission denied") +
            "): the door opens it for writing as well and counts it as missing\n"
            "menu directory (CONFIG.RA): " + run.bbs.MenuDir().string() +
            ": ok, the hand-back can replace a node menu whole\n"
            "VANTO.CFG: " + run.Door() + "\\VANTO.CFG: ok\n"
            "file menu (VANTO.CFG): " + m + "FILEMENU.MNU: ok\n"
            "message menu (VANTO.CFG): " + m + "MSGMENU.MNU: missing\n"
            "back menu (record 2 of the node menu): " + m + "MAIN.MNU: ok\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(run.Run({"--check", "1", "--door=" + run.Door()}).status, 1) << "MSGMENU.MNU";

  // The same check of node 1 that failed just before now passes. This shows that the missing
  // message menu was the only cause of the status 1.
  WriteBytes(run.bbs.MenuDir() / "MSGMENU.MNU", NodeMenu("MAIN"));
  result = run.Run({"--check", "1", "--door", run.Door()});
  EXPECT_EQ(result.status, 0) << result.out;
}

// VANTO.CFG is read by the door's reader, its lines in this program's name: a short file
// is named and checked as it stands, one that does not end (a device) is a file error.
TEST(VantoMenu, CheckReadsVantoCfgAsTheDoorDoes) {
  MenuRun run;
  ASSERT_EQ(run.Run({"1"}).status, 0);
  const std::string m = run.Menus();
  const fs::path cfg = run.bbs.HomeDir() / "VANTO.CFG";
  WriteText(cfg, "1\r\n2\r\n3\r\n4\r\n");
  ProcessResult result = run.Run({"--check", "1", "--door", run.Door()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "vanto-menu: VANTO.CFG has 4 lines and the door reads 14: values 5 to 14 are missing, "
            "so the numbers among them are 0 and the texts empty\n");
  // An empty menu name is named by its line, never taken as a menu called ".MNU".
  EXPECT_NE(result.out.find("file menu (VANTO.CFG): the file menu's name, line 9 of " +
                            run.Door() + "/VANTO.CFG, is empty: the door stops, as it finds no "
                            "menu to hand back to\n"),
            std::string::npos)
      << result.out;

  // The short file has to go first, as a symlink cannot be made over an existing name. /dev/zero
  // then delivers bytes without end and without a line end, so only the reader's limit of 65536
  // bytes stops it.
  fs::remove(cfg);
  fs::create_symlink("/dev/zero", cfg);
  result = run.Run({"--check", "1", "--door", run.Door()});
  // Checked before the texts, because a reader without a limit would show up here as a run that
  // never finishes.
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "vanto-menu: file error 100 on " + run.Door() +
                            "\\VANTO.CFG\nvanto-menu: VANTO.CFG: its 14 values do not end within "
                            "65536 bytes, and a settings file is a few hundred: is it a device, a "
                            "pipe or another file?\n");
  // Standard error has the cause, and the report on standard output still has its own line for
  // VANTO.CFG, so a reader of the report alone sees that the file failed.
  EXPECT_NE(result.out.find("VANTO.CFG: " + run.Door() + "\\VANTO.CFG cannot be read\n"),
            std::string::npos)
      << result.out;
}

// The menu directory as the door meets it: a relative one is the node directory's, so
// the check says which directory it means from where it runs; a drive no variable maps
// is named.
TEST(VantoMenu, CheckReportsTheMenuDirectoryAsTheDoorMeetsIt) {
  MenuRun run;
  // A menu directory without drive or leading separator. Run from temp, where run.Run starts by
  // default, RA\MENUS is the installation's real menu directory, so writing node 1's menu
  // succeeds.
  WriteBytes(run.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("RA\\MENUS", ""));
  ASSERT_EQ(run.Run({"1"}).status, 0);
  // The part both reports share. Only the host directory after it changes with the place the check
  // is started from.
  const std::string relative =
      "menu directory (CONFIG.RA): RA\\MENUS: relative: the door takes it from the node "
      "directory it starts in, so run vanto-menu there; from here it is ";
  ProcessResult result = run.Run({"--check", "1", "--door", run.Door()});
  EXPECT_EQ(result.status, 0) << result.out;
  // Cut at VANTO.CFG, as the lines after it do not bear on how the directory is resolved.
  EXPECT_EQ(result.out.substr(0, result.out.find("VANTO.CFG: ")),
            "node 1: RA\\MENUS\\VANTO-1.MNU: ok, record 2: type 1 (goto menu), data \"MAIN\"\n" +
                relative + (run.temp.path() / "RA" / "MENUS").string() + "\n" +
                "menu directory (CONFIG.RA): RA\\MENUS: ok, the hand-back can replace a node "
                "menu whole\n");

  // From the node directory, where the door starts, there is no such directory.
  result = run.Run({"--check", "1", "--door", run.Door()}, VantoMenuBinary(), run.bbs.NodeDir());
  EXPECT_EQ(result.status, 1);
  // The menu written above still exists under temp, but from the node directory the same text
  // means NodeDir()/RA/MENUS. Node menu and directory are both missing there, and so the status is
  // 1.
  EXPECT_EQ(result.out.substr(0, result.out.find("VANTO.CFG: ")),
            "node 1: RA\\MENUS\\VANTO-1.MNU: missing\n" + relative +
                (run.bbs.NodeDir() / "RA" / "MENUS").string() + "\n" +
                "menu directory (CONFIG.RA): RA\\MENUS: missing\n");

  // An absolute path does not depend on the starting directory, so the note about relative paths
  // disappears. Each menu is simply missing, and the unmapped drive is named once, on the line of
  // the menu directory.
  WriteBytes(run.bbs.RaDir() / "CONFIG.RA", EncodeSystemConfig("D:\\MENUS", ""));
  result = run.Run({"--check", "1", "--door", run.Door()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MenuLines(result.out),
            "node 1: D:\\MENUS\\VANTO-1.MNU: missing\n"
            "menu directory (CONFIG.RA): D:\\MENUS: drive D: is not mapped: VANTO_DRIVE_D is "
            "not set\n"
            "VANTO.CFG: " + run.Door() + "\\VANTO.CFG: ok\n"
            "file menu (VANTO.CFG): D:\\MENUS\\FILEMENU.MNU: missing\n"
            "message menu (VANTO.CFG): D:\\MENUS\\MSGMENU.MNU: missing\n"
            "back menu (record 2 of the node menu): D:\\MENUS\\MAIN.MNU: missing\n");
  EXPECT_EQ(result.err, "");
}

// The door's own files and the node directory, as the door reads them, from where the
// check runs: an optional file that is absent fails nothing, one that is there but that
// the door cannot use does.
TEST(VantoMenu, CheckReportsTheDoorsOwnFilesAsTheDoorReadsThem) {
  MenuRun run;
  ASSERT_EQ(run.Run({"1"}).status, 0);
  const RaInstallation& b = run.bbs;
  // The separators differ because the messages do: names built from --door and RA get a backslash,
  // those in the current directory a slash.
  const std::string door = run.Door() + "\\";
  const std::string node = b.NodeDir().string() + "/";
  const std::string ra = b.RaDir().string() + "\\";
  // Runs the check from the node directory, since EXITINFO.BBS and the node's own MODEM.RA are
  // looked for in the current directory. Each call reads the files anew, so the three steps below
  // can change them in between.
  auto check = [&run]() {
    ProcessResult result = run.Run({"--check", "1", "--door", run.Door()}, VantoMenuBinary(),
                                   run.bbs.NodeDir());
    // Drops the lines about menus, which other tests compare. If no VANTO.COL line were printed,
    // find would return npos and substr would throw, which also fails the test.
    result.out = result.out.substr(result.out.find("VANTO.COL: "));
    return result;
  };
  ProcessResult result = check();
  EXPECT_EQ(result.status, 0) << result.out;
  // The first four files are absent and the status is still 0. MODEM.RA is not in the node
  // directory, so the one in RA's directory is reported.
  EXPECT_EQ(result.out,
            "VANTO.COL: " + door + "VANTO.COL: absent: the default colours\n"
            "VANTO.ANS: " + door + "VANTO.ANS: absent: no backdrop\n"
            "VANTO.IDX: " + door + "VANTO.IDX: absent: no statistics line (vantoidx writes it)\n"
            "DESCRIPT: " + door + "DESCRIPT: absent: no description panel\n"
            "door directory: " + door + ": ok, vantoidx can replace VANTO.IDX there\n"
            "EXITINFO.BBS: " + node + "EXITINFO.BBS (the current directory, the only one the "
            "door looks in): ok\n"
            "MODEM.RA: " + ra + "MODEM.RA (RA's directory): ok, port byte 0: the door runs "
            "locally, with no caller's line\n");

  WriteText(b.HomeDir() / "VANTO.COL", "15\r\n0\r\n");
  WriteText(b.HomeDir() / "VANTO.ANS", "\x1B[2J");
  // An index record takes 8 bytes, so this is one record, matching the single record of FILES.RA.
  // The 16 bytes written further down make two and no longer match.
  WriteBytes(b.HomeDir() / "VANTO.IDX", Bytes(8, 0));
  WriteText(b.HomeDir() / "DESCRIPT" / "FG1.TXT", "All files\r\n");
  // A MODEM.RA of the node's own goes before the one in RA's directory, so the last line of the
  // report now names the node's path and the current directory.
  WriteBytes(b.NodeDir() / "MODEM.RA", EncodeModem(0, 9600));
  result = check();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out,
            "VANTO.COL: " + door + "VANTO.COL: ok\n"
            "VANTO.ANS: " + door + "VANTO.ANS: ok\n"
            "VANTO.IDX: " + door + "VANTO.IDX: ok, 1 record, one for each record of FILES.RA\n"
            "DESCRIPT: " + door + "DESCRIPT: ok, 1 of its descriptions belong to a group or area "
            "of RA's files\n"
            "door directory: " + door + ": ok, vantoidx can replace VANTO.IDX there\n"
            "EXITINFO.BBS: " + node + "EXITINFO.BBS (the current directory, the only one the "
            "door looks in): ok\n"
            "MODEM.RA: " + node + "MODEM.RA (the current directory): ok, port byte 0: the door "
            "runs locally, with no caller's line\n");

  // There, but not what the door can use.
  WriteText(b.HomeDir() / "VANTO.COL", "15\r\nx\r\n");
  fs::remove(b.HomeDir() / "VANTO.ANS");
  // A device in place of the backdrop. The check has to recognise it by its kind, since reading it
  // to the end would never finish.
  fs::create_symlink("/dev/zero", b.HomeDir() / "VANTO.ANS");
  WriteBytes(b.HomeDir() / "VANTO.IDX", Bytes(16, 0));
  fs::remove(b.HomeDir() / "DESCRIPT" / "FG1.TXT");
  // A directory under the name of a description file. DESCRIPT itself remains usable, so the
  // report has two lines for it: the count, now 0, and the entry that cannot be read.
  fs::create_directory(b.HomeDir() / "DESCRIPT" / "FG1.TXT");
  // Without EXITINFO.BBS the current directory no longer looks like a node's. The line for
  // MODEM.RA therefore only advises running the check in a node directory and does not claim that
  // the door stops.
  fs::remove(b.NodeDir() / "EXITINFO.BBS");
  fs::remove(b.NodeDir() / "MODEM.RA");
  fs::remove(b.RaDir() / "MODEM.RA");
  result = check();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "VANTO.COL: " + door + "VANTO.COL: cannot be read (the lines above say why): the "
            "door ends with this file error\n"
            "VANTO.ANS: " + door + "VANTO.ANS: a device or a pipe, not a file, so it counts as "
            "absent: no backdrop\n"
            "VANTO.IDX: " + door + "VANTO.IDX: holds 2 records and FILES.RA 1 record: the door "
            "uses it only when they match, so no statistics line (run vantoidx)\n"
            "DESCRIPT: " + door + "DESCRIPT: ok, 0 of its descriptions belong to a group or area "
            "of RA's files\n"
            "DESCRIPT: " + door + "DESCRIPT\\FG1.TXT: Is a directory, so it counts as absent: a "
            "blank panel\n"
            "door directory: " + door + ": ok, vantoidx can replace VANTO.IDX there\n"
            "EXITINFO.BBS: " + node + "EXITINFO.BBS (the current directory, the only one the "
            "door looks in): absent: the BBS writes it there for each call, and the door stops "
            "without it\n"
            "MODEM.RA: " + ra + "MODEM.RA (RA's directory): absent on a node without a MODEM.RA of "
            "its own (run the check in a node directory to see what the door reads there)\n");
  EXPECT_EQ(result.err, "vanto-menu: file error 106 on " + door + "VANTO.COL\nvanto-menu: "
                        "VANTO.COL line 2: \"x\": the first word is not a number from 0 to 255\n");

  // In a node directory (EXITINFO.BBS there) no MODEM.RA at all is the door's stop.
  run.bbs.Write();
  // Write has put EXITINFO.BBS back, so the directory counts as a node's again. Both places for
  // MODEM.RA are then emptied, since either file alone would be used.
  fs::remove(b.NodeDir() / "MODEM.RA");
  fs::remove(b.RaDir() / "MODEM.RA");
  result = check();
  EXPECT_EQ(result.status, 1);
  // The MODEM.RA line closes the report, so comparing the end is enough and the earlier lines may
  // read as they like.
  EXPECT_TRUE(result.out.ends_with("MODEM.RA: " + ra + "MODEM.RA (RA's directory): absent, and "
                                   "none in the current directory: the door stops\n"))
      << result.out;
}

// A full disk: an empty file can be made, so only the free space tells that the hand-back
// cannot replace a node menu whole and vantoidx cannot write its index.
TEST(VantoMenu, CheckNamesAFullDisk) {
  // No MenuRun here: the command runs inside the test process through RunMenuCommand, as a started
  // program could not be given a made-up amount of free space.
  TempDir temp;
  RaInstallation bbs{temp.path()};
  bbs.Write();
  FakePlatform platform;
  platform.environment["RA"] = bbs.RaDir().string();
  // The directories are real and can be written, so a trial file would succeed. The reported free
  // space of 0 is the only sign of the full disk.
  platform.disk_free_bytes = 0;
  MenuCommand command;
  command.nodes = {1};
  command.check = true;
  std::vector<std::string> out;
  // The first function collects the report line by line, without line ends, and the second drops
  // its lines because this test compares only the report.
  const MenuOutput output{[&out](std::string_view line) { out.emplace_back(line); },
                          [](std::string_view) {}};
  // The directory passed here ends in a slash and takes the place of the program's own, where
  // VANTO.CFG and the door's other files are looked for.
  EXPECT_EQ(RunMenuCommand(platform, command, bbs.HomeDir().string() + "/", output), 1);
  // Returns the first report line with this beginning, or an empty string if there is none, so a
  // missing line shows up as a failed comparison. Both returns must have the same type, hence
  // std::string() and not a literal.
  const auto line = [&out](std::string_view start) {
    for (const std::string& l : out) {
      if (l.starts_with(start)) return l;
    }
    return std::string();
  };
  EXPECT_EQ(line("menu directory"), "menu directory (CONFIG.RA): " + bbs.MenuDir().string() +
                                        ": its file system is full (no free blocks): the "
                                        "hand-back cannot replace a node menu whole there and "
                                        "rewrites it in place");
  EXPECT_EQ(line("door directory"), "door directory: " + bbs.HomeDir().string() + "/: its file "
                                    "system is full (no free blocks): vantoidx cannot write "
                                    "VANTO.IDX there");
}

// VANTO.CFG comes from the program's own directory, as for the door, so a symlink in
// the door's directory finds it.
TEST(VantoMenu, CheckFindsVantoCfgBesideTheProgramOrItsSymlink) {
  MenuRun run;
  ASSERT_EQ(run.Run({"1"}).status, 0);
  fs::create_symlink(VantoMenuBinary(), run.bbs.HomeDir() / "vanto-menu");
  // No --door here. The directory comes from the path the program was started by, so the symlink's
  // place counts and not that of the binary it leads to.
  ProcessResult result = run.Run({"--check", "1"}, run.bbs.HomeDir() / "vanto-menu");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("file menu (VANTO.CFG): " + run.Menus() + "FILEMENU.MNU: ok\n"),
            std::string::npos)
      << result.out;

  fs::remove(run.bbs.HomeDir() / "VANTO.CFG");
  result = run.Run({"--check", "1"}, run.bbs.HomeDir() / "vanto-menu");
  EXPECT_EQ(result.status, 1);
  // With VANTO.CFG gone the check does not fall back to another directory. It fails and points to
  // --door as the way to name the right one.
  EXPECT_NE(result.out.find("VANTO.CFG: " + run.Door() +
                            "/VANTO.CFG does not exist (--door names the door's directory)\n"),
            std::string::npos)
      << result.out;
}

// What the door would stop on, found ahead of time: a back menu that is not there, a
// port whose line cannot be, a DOOR32.SYS the door cannot read, and the node's files
// shorter than their records. Each is named with what the door would say; the check
// fails.
TEST(VantoMenu, CheckFindsWhatTheDoorWouldStopOn) {
  // line gives text that must occur somewhere in the report, not the whole of it, so a case may
  // quote only the line it is about.
  struct Case {
    const char* name;
    std::function<void(MenuRun&)> prepare;
    std::function<std::string(MenuRun&)> line;
  };
  const std::vector<Case> cases = {
      {"no back menu", [](MenuRun& r) { fs::remove(r.bbs.MenuDir() / "MAIN.MNU"); },
       [](MenuRun& r) { return "back menu (record 2 of the node menu): " + r.Menus() + "MAIN.MNU: missing\n"; }},
      {"a back menu of the sysop's that is not there",
       [](MenuRun& r) { WriteBytes(r.bbs.NodeMenu(), NodeMenu("TOP")); },
       [](MenuRun& r) { return "back menu (record 2 of the node menu): " + r.Menus() + "TOP.MNU: missing\n"; }},
      {"a port value the door does not know",
       [](MenuRun& r) {
         // Port byte 0 would mean a local run with no line to examine, as the test of the door's
         // own files shows. Port byte 1 makes the door need one, and VANTO_PORT0 is the variable
         // that describes it.
         WriteBytes(r.bbs.NodeDir() / "MODEM.RA", EncodeModem(1, 38400));
         r.environment["VANTO_PORT0"] = "fd:three";
       },
       [](MenuRun&) {
         return std::string("VANTO_PORT0: VANTO_PORT0=fd:three: not a path, stdio, fd:<k>, "
                            "telnet:<k> or door32:<path>: the door stops with \"Could not init "
                            "Fossil at 1\"\n");
       }},
      {"a DOOR32.SYS whose handle is no number",
       [](MenuRun& r) {
         WriteBytes(r.bbs.NodeDir() / "MODEM.RA", EncodeModem(1, 38400));
         WriteText(r.bbs.NodeDir() / "DOOR32.SYS", "2\r\nabc\r\n");
         // The file is named without a directory and is found because the check below runs in the
         // node directory.
         r.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
       },
       [](MenuRun&) {
         return std::string("VANTO_PORT0: VANTO_PORT0=door32:DOOR32.SYS: DOOR32.SYS line 2: "
                            "\"abc\" is not a handle number: the door stops with \"Could not "
                            "init Fossil at 1\"\n");
       }},
      {"a DOOR32.SYS that is not there",
       [](MenuRun& r) {
         WriteBytes(r.bbs.NodeDir() / "MODEM.RA", EncodeModem(1, 38400));
         // No file is written in this case. The expected text ends after the colon and leaves the
         // reason open; that the port was refused is shown by the status 1 the loop asks for.
         r.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
       },
       [](MenuRun&) { return std::string("VANTO_PORT0: VANTO_PORT0=door32:DOOR32.SYS: "); }},
      {"a 3-byte EXITINFO.BBS", [](MenuRun& r) { WriteText(r.bbs.NodeDir() / "EXITINFO.BBS", "abc"); },
       [](MenuRun& r) {
         return "EXITINFO.BBS: " + (r.bbs.NodeDir() / "EXITINFO.BBS").string() +
                " (the current directory, the only one the door looks in): 3 bytes, fewer than "
                "its record's 2363: the door stops with \"File error 100 on EXITINFO.BBS\"\n";
       }},
      {"a 3-byte MODEM.RA", [](MenuRun& r) { WriteText(r.bbs.NodeDir() / "MODEM.RA", "abc"); },
       [](MenuRun& r) {
         // A short file is still read as far as it goes. The port byte is the first one, here the
         // letter a of abc, and its code is 97.
         return "MODEM.RA: " + (r.bbs.NodeDir() / "MODEM.RA").string() +
                " (the current directory): 3 bytes, fewer than its record's 1159: the door reads "
                "port byte 97 from what is there\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run;
    // A good node menu is written before prepare spoils one thing, so the status 1 below belongs
    // to the case and not to a missing VANTO-1.MNU.
    ASSERT_EQ(run.Run({"1"}).status, 0);
    c.prepare(run);
    const ProcessResult result =
        run.Run({"--check", "1", "--door", run.Door()}, VantoMenuBinary(), run.bbs.NodeDir());
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find(c.line(run)), std::string::npos) << result.out;
  }
  // A good DOOR32.SYS passes.
  MenuRun run;
  ASSERT_EQ(run.Run({"1"}).status, 0);
  WriteBytes(run.bbs.NodeDir() / "MODEM.RA", EncodeModem(1, 38400));
  WriteText(run.bbs.NodeDir() / "DOOR32.SYS", "2\r\n5\r\n");
  run.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
  const ProcessResult result =
      run.Run({"--check", "1", "--door", run.Door()}, VantoMenuBinary(), run.bbs.NodeDir());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("VANTO_PORT0: VANTO_PORT0=door32:DOOR32.SYS: ok, DOOR32.SYS line 1: "
                            "2, telnet, line 2: handle 5, which the BBS hands the door\n"),
            std::string::npos)
      << result.out;
}

// For hosts that look menu files up in lower case: the node menu is written so, and a
// check finds menus that only another spelling would reach.
TEST(VantoMenu, LowerCaseNamesForHostsThatLookForThem) {
  MenuRun run;
  ProcessResult result = run.Run({"--lower-case", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Only the file name is lowered. The directory keeps the text CONFIG.RA gives it.
  EXPECT_EQ(result.out, "node 1: wrote " + run.Menus() + "vanto-1.mnu\n");
  EXPECT_EQ(ReadBytes(run.bbs.MenuDir() / "vanto-1.mnu"), NodeMenu("MAIN"));
  EXPECT_FALSE(fs::exists(run.bbs.MenuDir() / "VANTO-1.MNU"));

  ASSERT_EQ(run.Run({"2"}).status, 0);  // upper case, as a DOS editor writes it
  // --force does not help here. Replacing a file keeps its spelling, so the result would still be
  // VANTO-2.MNU, which a host looking for lower-case names misses; the program refuses and leaves
  // the renaming to the sysop.
  result = run.Run({"--lower-case", "--force", "2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "vanto-menu: node 2: the menu directory holds it as VANTO-2.MNU, which "
                        "a host that looks for lower-case names does not find; rename or remove "
                        "it first\n");

  // One of the installation's menus gets the lower-case name, so the report below has a passing
  // menu beside two that are there only in upper case.
  fs::rename(run.bbs.MenuDir() / "MSGMENU.MNU", run.bbs.MenuDir() / "msgmenu.mnu");
  result = run.Run({"--check", "--lower-case", "1-2", "--door", run.Door()});
  EXPECT_EQ(result.status, 1);
  const std::string m = run.Menus();
  const std::string host = run.bbs.MenuDir().string() + "/";
  // The host path in parentheses appears only where the spelling on disk differs from the one
  // looked for, so node 1 and msgmenu.mnu go without. VANTO.CFG is no menu file and passes under
  // its upper-case name.
  EXPECT_EQ(MenuLines(result.out),
            "node 1: " + m + "vanto-1.mnu: ok, record 2: type 1 (goto menu), data \"MAIN\"\n"
            "node 2: " + m + "vanto-2.mnu (" + host + "VANTO-2.MNU): there only as VANTO-2.MNU, "
            "which a host that looks for lower-case names does not find\n"
            "menu directory (CONFIG.RA): " + run.bbs.MenuDir().string() +
            ": ok, the hand-back can replace a node menu whole\n"
            "VANTO.CFG: " + run.Door() + "\\VANTO.CFG: ok\n"
            "file menu (VANTO.CFG): " + m + "filemenu.mnu (" + host + "FILEMENU.MNU): there "
            "only as FILEMENU.MNU, which a host that looks for lower-case names does not find\n"
            "message menu (VANTO.CFG): " + m + "msgmenu.mnu: ok\n"
            "back menu (record 2 of the node menu): " + m + "main.mnu (" + host + "MAIN.MNU): "
            "there only as MAIN.MNU, which a host that looks for lower-case names does not find\n");
}

// Ctrl-C in the middle of a long run ends it at once, as every program here ends on a
// termination request: status 130, the menus written so far whole.
TEST(VantoMenu, AnInterruptEndsALongRunAtOnce) {
  MenuRun run;
  // The longest range the program takes, so that it is still writing when the signal arrives.
  // RunProcess would return only a finished result, so the test starts the child itself to have
  // its process id.
  std::vector<std::string> args{VantoMenuBinary().string(), "--force", "1-65535"};
  std::vector<std::string> env;
  for (const auto& [name, value] : run.environment) env.push_back(name + "=" + value);
  // posix_spawn wants arrays of char pointers that end in a null pointer. The pointers lead into
  // args and env, so both must be complete before this and stay unchanged until the spawn, as a
  // growing vector may move its strings.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nobody reads the output of this run. A pipe would fill up after enough lines and block the
  // child, while /dev/null takes them all.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The return value is the error number itself, 0 for success. No search through PATH takes
  // place, so argv[0] has to be the full path of the program.
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Waiting for node 100's menu makes sure that the program is past its start and in the middle of
  // writing. The deadline of 10 seconds ends the wait if the menu never comes.
  const fs::path first = run.bbs.MenuDir() / "VANTO-100.MNU";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(first) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(fs::exists(first));
  kill(pid, SIGINT);
  const auto interrupted = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Measured from just after the signal. Two seconds leave room for a busy machine and still tell
  // an immediate stop from a run that goes on to the end.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(2));
  // The program has to end by an exit of its own. If SIGINT had its default effect, the child
  // would count as killed by a signal and WIFEXITED would be false.
  ASSERT_TRUE(WIFEXITED(status));
  // SIGINT is 2, so the status is 130, the value a shell reports for a command ended by Ctrl-C.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  // The last node of the range is absent, which proves that the run was cut short and did not
  // finish before the signal.
  EXPECT_FALSE(fs::exists(run.bbs.MenuDir() / "VANTO-65535.MNU"));
  for (const fs::directory_entry& entry : fs::directory_iterator(run.bbs.MenuDir())) {
    // The directory also holds the installation's other menus, whose sizes are not this test's
    // concern.
    if (entry.path().filename().string().starts_with("VANTO-")) {
      // Two records of 464 bytes, 928 in all. A smaller file would mean that the interrupt had
      // left a menu half written under its final name.
      EXPECT_EQ(fs::file_size(entry.path()), 2 * kMenuRecordSize) << entry.path();
    }
  }
}

}  // namespace
}  // namespace vanto::testing
