// vanto-menu: writes the node menus VANTO-<node>.MNU that the door hands back through,
// for sysops without RA's menu editor, or checks what the door needs in the menu
// directory. Its lines go to standard output and standard error as it goes.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_file.h"
#include "platform/host_platform.h"
#include "platform/program_exit.h"
#include "programs/standard_options.h"
#include "screen/cp437.h"
#include "setup/menu_program.h"

namespace {

// The lines carry texts from the BBS's files, CP437 bytes: each goes out as its glyph,
// as the door's messages do, so no byte of them can act on the sysop's terminal. A line
// of several (the usage) keeps its line ends.
void WriteLine(int fd, std::string_view line) {
  std::string text;
  for (size_t start = 0; start <= line.size();) {
    const size_t end = std::min(line.find('\n', start), line.size());
    text += vanto::Cp437ToUtf8(line.substr(start, end - start));
    text.push_back('\n');
    start = end + 1;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = write(fd, rest.data(), static_cast<unsigned>(std::min<size_t>(rest.size(), 1u << 30)));
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

constexpr std::string_view kWindowsUsage =
    "usage: vanto-menu [options] <node>[-<node>]...\n"
    "Writes VANTO-<node>.MNU, the node menu through which the door hands the caller\n"
    "back, into RA's menu directory (from CONFIG.RA in the directory that RA names,\n"
    "RA=C:\\RA), for every node and range of nodes given. A menu that exists is left as\n"
    "it is: kept when the door can hand back through it, else named as a problem.\n"
    "  --back <menu>  the menu its self-running goto leads to until the door first\n"
    "                 rewrites it (default MAIN)\n"
    "  --force        replace node menus that exist\n"
    "  --lower-case   name them vanto-<node>.mnu\n"
    "  --check        write nothing: report whether each node menu, the file and\n"
    "                 message menus named in VANTO.CFG, the door's own files and the\n"
    "                 node directory's (run it there) are ready for the door\n"
    "  --door <dir>   the door's directory, which holds VANTO.CFG (default: the\n"
    "                 directory of vanto-menu.exe)\n"
    "  --help, /?     this text\n"
    "  --version      the program's version\n"
    "Exit status: 0 done (menus written or kept), 1 a menu left as it was that the\n"
    "door cannot use, a check that failed or a file error, 2 a command line that is\n"
    "not one of the above.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Windows' own way to ask for the help.
  if (vanto::kWindowsHost) {
    std::replace(arguments.begin(), arguments.end(), std::string("/?"), std::string("--help"));
  }
  vanto::ParsedMenuCommand parsed = vanto::ParseMenuCommand(arguments);
  if (!parsed.command) {
    WriteLine(STDERR_FILENO, "vanto-menu: " + parsed.error);
    WriteLine(STDERR_FILENO, "Try 'vanto-menu --help'.");
    return vanto::kMenuExitUsage;
  }
  if (parsed.command->help) {
    std::string_view usage = vanto::ForHost(vanto::kMenuUsage, kWindowsUsage);
    usage.remove_suffix(1);
    WriteLine(STDOUT_FILENO, usage);
    return vanto::kMenuExitDone;
  }
  if (parsed.command->version)
    return vanto::PrintOnStandardOutput(vanto::VersionText("vanto-menu"));
  const std::string home =
      vanto::DirectoryPart(vanto::ProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : ""));
  const vanto::MenuOutput output{[](std::string_view line) { WriteLine(STDOUT_FILENO, line); },
                                 [](std::string_view line) { WriteLine(STDERR_FILENO, line); }};
  int status = 0;
  {
    std::unique_ptr<vanto::Platform> platform = vanto::MakeHostPlatform(
        {.with_fossil = false, .with_keyboard = false, .drawn_console = false});
    try {
      status = vanto::RunMenuCommand(*platform, *parsed.command, home, output);
    } catch (const vanto::ProgramExit& exit) {
      status = exit.status;
    }
  }
  return status;
}
