// VANTOIDX: indexes RA's file database into VANTO.IDX beside the program.
#include <memory>
#include <string>

#include "indexer/indexer.h"
#include "platform/posix_platform.h"
#include "platform/program_exit.h"
#include "terminal/dos_file.h"

int main(int /*argc*/, char** argv) {
  const std::string program = vanto::ProgramPath(argv[0] != nullptr ? argv[0] : "");
  const std::string home = vanto::DirectoryPart(program);

  int status = 0;
  {
    // The platform's end restores the host terminal and writes the messages to
    // standard error, on every way out.
    std::unique_ptr<vanto::Platform> platform =
        vanto::MakePosixPlatform({.with_fossil = false, .with_keyboard = false});
    try {
      status = vanto::RunIndexer(*platform, home);
    } catch (const vanto::ProgramExit& exit) {
      status = exit.status;
    }
  }
  return status;
}
