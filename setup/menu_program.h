// vanto-menu: writes the node menus VANTO-<node>.MNU that the door hands back through,
// or checks them and the menus VANTO.CFG names. Its command line and its run; main
// prints the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_file.h"
#include "platform/platform.h"

namespace vanto {

inline constexpr int kMenuExitDone = 0;
inline constexpr int kMenuExitNotDone = 1;  // a menu kept, a check failed, a file error
inline constexpr int kMenuExitUsage = 2;

extern const std::string_view kMenuUsage;

// The door's readers of VANTO.CFG and VANTO.COL report in this program's name.
inline constexpr FileErrorStyle kMenuFileErrors{"vanto-menu: ", "file error", "on", "vanto-menu"};

struct MenuCommand {
  std::vector<uint16_t> nodes;  // ascending, each once
  std::string back_menu = "MAIN";
  bool force = false;
  bool check = false;
  bool lower_case = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> door_directory;  // --door; else the program's directory
};

struct ParsedMenuCommand {
  std::optional<MenuCommand> command;
  std::string error;  // why the command line is not one, when command is empty
};
// arguments without the program's own name.
ParsedMenuCommand ParseMenuCommand(const std::vector<std::string>& arguments);

// Where the lines go, each without its line end: the report on standard output, the
// problems on standard error.
struct MenuOutput {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

// Writes or checks the menus; returns the exit status. home is the program's own
// directory, used for VANTO.CFG unless the command names the door's directory.
int RunMenuCommand(Platform& platform, const MenuCommand& command, const std::string& home,
                   const MenuOutput& output);

}  // namespace vanto
