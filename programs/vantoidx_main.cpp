// VANTOIDX: indexes RA's file database into VANTO.IDX beside the program.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/dos_file.h"
#include "indexer/indexer.h"
#include "platform/host_platform.h"
#include "platform/program_exit.h"
#include "programs/standard_options.h"

namespace {

// This text and kWindowsUsage describe the same options and exit codes, so a change to one belongs
// in the other too.
constexpr std::string_view kUsage =
    "usage: vantoidx\n"
    "Totals RA's file database into VANTO.IDX beside this program (or the symlink it was\n"
    "started as), for the door's statistics line: the files and bytes of every file area,\n"
    "from the header files HDR/FDB<n>.HDR in the file base that CONFIG.RA names, in the\n"
    "directory that RA names. It takes no arguments; run it whenever the file base\n"
    "changes.\n"
    "Environment: RA, VANTO_DRIVE_<X> (see vantoidx(1)).\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "Exit status: 0 indexed (the totals on standard error); 1 RA not set; for a file\n"
    "that is missing or cannot be read or written, its DOS error number (2 not found,\n"
    "3 path not found or drive not mapped, 5 access denied, 100 read error, 101 write\n"
    "error); 128+n ended by signal n.\n";

// The codes 130 and 143 are the 128+n of the other text, with n = 2 (SIGINT) and n = 15 (SIGTERM).
constexpr std::string_view kWindowsUsage =
    "usage: vantoidx\n"
    "Totals RA's file database into VANTO.IDX beside vantoidx.exe, for the door's\n"
    "statistics line: the files and bytes of every file area, from the header files\n"
    "HDR\\FDB<n>.HDR in the file base that CONFIG.RA names, in the directory that RA\n"
    "names (RA=C:\\RA). It takes no arguments; run it whenever the file base changes.\n"
    "Environment: RA, VANTO_DRIVE_<X> (see man\\vantoidx.txt).\n"
    "  --help, /?  this text\n"
    "  --version   the program's version\n"
    "Exit status: 0 indexed (the totals on standard error); 1 RA not set; for a file\n"
    "that is missing or cannot be read or written, its DOS error number (2 not found,\n"
    "3 path not found or drive not mapped, 5 access denied, 100 read error, 101 write\n"
    "error); 130 ended by Ctrl-C, 143 by Ctrl-Break.\n";

}  // namespace

int main(int argc, char** argv) {
  // Any other arguments are not read, as ever.
  if (std::optional<int> answered =
          vanto::AnswerStandardOption(argc, argv, "vantoidx", vanto::ForHost(kUsage, kWindowsUsage))) {
    // An answered option ends the run here, before a platform exists and before RunIndexer is
    // called; its number becomes the exit status.
    return *answered;
  }
  // argv[0] may be null when argc is 0, and building a string from a null pointer is undefined, so
  // an empty name is passed then.
  const std::string program = vanto::ProgramPath(argv[0] != nullptr ? argv[0] : "");
  const std::string home = vanto::DirectoryPart(program);

  // Declared outside the block so that it outlives the platform: the closing brace destroys the
  // platform first, and only then is status returned.
  int status = 0;
  {
    // The platform's end restores the host terminal and writes the messages to
    // standard error, on every way out.
    std::unique_ptr<vanto::Platform> platform =
        vanto::MakeHostPlatform({.with_fossil = false, .with_keyboard = false});
    // A ProgramExit thrown below RunIndexer unwinds to here, so destructors on the way run before
    // its status is taken; other exception types are not caught here.
    try {
      status = vanto::RunIndexer(*platform, home);
    } catch (const vanto::ProgramExit& exit) {
      status = exit.status;
    }
  }
  return status;
}
