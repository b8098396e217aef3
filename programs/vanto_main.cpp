// The door: vanto <node> [<any>]. Started by the BBS for one caller on one node.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/call_log.h"
#include "door/startup.h"
#include "platform/host_platform.h"
#include "platform/program_exit.h"
#include "programs/standard_options.h"

namespace {

// Runs one door call from command line to exit status. A sole help or version request is answered
// before a platform exists; otherwise main builds the platform, wraps it in a door context, begins
// the call, runs the door and logs the result. A ProgramExit thrown during the run becomes a plain
// status, so both ways out reach the log and then the platform's destructor.
constexpr std::string_view kUsage =
    "usage: vanto <node> [<any>]\n"
    "The area selection door for RA. The BBS starts it for one caller on one node, in the\n"
    "node's directory (which holds EXITINFO.BBS), with the node number, decimal or $ and\n"
    "hexadecimal digits; any second argument selects message areas instead of file areas.\n"
    "The caller's choice goes back to the BBS in the node menu VANTO-<node>.MNU.\n"
    "RA's files are found in the directory that RA names; the door's own (VANTO.CFG,\n"
    "VANTO.COL, VANTO.ANS, VANTO.IDX, DESCRIPT/) in the directory of this program, or of\n"
    "the symlink it was started as.\n"
    "Environment: RA, VANTO_DRIVE_<X>, VANTO_PORT<n>, VANTO_CHARSET<n>, VANTO_HANDBACK,\n"
    "VANTO_IDLE_LIMIT, VANTO_FIND, VANTO_CONSOLE, VANTO_LOG (see vanto(1)).\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "Exit status: 0 after a hand-back, a failed start-up test, a lost carrier or a run\n"
    "with nobody there; the DOS error number of a fatal file error (2, 3, 5, 100, 101,\n"
    "106); 128+n ended by signal n.\n";

// Both usage texts are compiled into every build and ForHost picks one, so a change in shared
// behaviour has to be made in each. Backslashes are doubled for the literal: the COM port example
// prints as \\.\COM10.
constexpr std::string_view kWindowsUsage =
    "usage: vanto <node> [<any>]\n"
    "The area selection door for RA. The BBS starts it for one caller on one node, in the\n"
    "node's directory (which holds EXITINFO.BBS and DOOR32.SYS), with the node number,\n"
    "decimal or $ and hexadecimal digits; any second argument selects message areas\n"
    "instead of file areas. The caller's choice goes back to the BBS in the node menu\n"
    "VANTO-<node>.MNU.\n"
    "RA's files are found in the directory that RA names (RA=C:\\RA); the door's own\n"
    "(VANTO.CFG, VANTO.COL, VANTO.ANS, VANTO.IDX, DESCRIPT\\) in the directory of\n"
    "vanto.exe.\n"
    "The caller's line on FOSSIL port n (MODEM.RA's port byte minus 1) is VANTO_PORT<n>:\n"
    "door32:DOOR32.SYS (the file the BBS writes in the node's directory), telnet:<handle>\n"
    "or fd:<handle> (a socket handle the BBS hands over), or a COM port by name (COM1,\n"
    "\\\\.\\COM10).\n"
    "Environment: RA, VANTO_DRIVE_<X>, VANTO_PORT<n>, VANTO_CHARSET<n>, VANTO_HANDBACK,\n"
    "VANTO_IDLE_LIMIT, VANTO_LOG (see man\\vanto.txt).\n"
    "  --help, /?  this text\n"
    "  --version   the program's version\n"
    "Exit status: 0 after a hand-back, a failed start-up test, a lost carrier or a run\n"
    "with nobody there; the DOS error number of a fatal file error (2, 3, 5, 100, 101,\n"
    "106); 143 ended by Ctrl-Break (Ctrl-C is a key, as on Linux).\n";

}  // namespace

int main(int argc, char** argv) {
  // Only a command line of exactly one argument is answered here; "vanto --help 1" goes on to the
  // door as ordinary arguments.
  if (std::optional<int> answered = vanto::AnswerStandardOption(argc, argv, "vanto", vanto::ForHost(kUsage, kWindowsUsage)))
    return *answered;
  std::vector<std::string> arguments(argv, argv + argc);
  // The emptiness test also guards argv[0], since argc may be 0. On Windows the path comes from
  // the running executable, with argv[0] as the fallback.
  if (!arguments.empty()) arguments[0] = vanto::ProgramPath(argv[0]);
  // Declared outside the block because it must outlive the platform, whose destructor runs before
  // the return.
  int status = 0;
  {
    // Empty braces take the defaults: FOSSIL driver, keyboard and drawn console all on.
    std::unique_ptr<vanto::Platform> platform = vanto::MakeHostPlatform({});
    // Declared after the platform it refers to, so it is destroyed first.
    vanto::DoorContext door(*platform);
    vanto::BeginCall(door);
    try {
      status = vanto::RunDoor(door, arguments);
    } catch (const vanto::ProgramExit& exit) {
      // Catching the exit here, rather than ending the process where it was thrown, lets the
      // logging and the destructors still run.
      status = exit.status;
    }
    // The call is over: a termination request from now on must not cut the log line.
    platform->DosSetBreakCheck(false);
    vanto::LogCall(door, arguments, status);
    // The platform's end restores the host terminal and hands out pending output.
  }
  return status;
}
