// The door: vanto <node> [<any>]. Started by the BBS for one caller on one node.
#include <memory>
#include <string>
#include <vector>

#include "door/startup.h"
#include "platform/posix_platform.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (!arguments.empty()) arguments[0] = vanto::ProgramPath(argv[0]);
  int status = 0;
  {
    std::unique_ptr<vanto::Platform> platform = vanto::MakePosixPlatform({});
    try {
      vanto::DoorContext door(*platform);
      status = vanto::RunDoor(door, arguments);
    } catch (const vanto::ProgramExit& exit) {
      status = exit.status;
    }
    // The platform's end restores the host terminal and hands out pending output.
  }
  return status;
}
