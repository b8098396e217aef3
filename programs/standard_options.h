// --help and --version, as GNU programs answer them: the text on standard output and
// exit status 0. Shared by the four programs' main. On Windows /? asks for the help as
// well, and the help is the Windows one.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "programs/version.h"

namespace vanto {

enum class StandardOption { None, Help, Version };

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

// The text for the host the program was built for.
inline std::string_view ForHost(std::string_view posix_text, std::string_view windows_text) {
  return kWindowsHost ? windows_text : posix_text;
}

// The option when it is the one argument; a program that takes other arguments or none
// keeps what it does with every other command line.
inline StandardOption SoleStandardOption(int argc, char** argv) {
  if (argc != 2 || argv[1] == nullptr) return StandardOption::None;
  const std::string_view argument = argv[1];
  if (argument == "--help" || (kWindowsHost && argument == "/?")) return StandardOption::Help;
  if (argument == "--version") return StandardOption::Version;
  return StandardOption::None;
}

// The lines of --version: the program's name and version first.
inline std::string VersionText(std::string_view program) {
  return std::string(program) + " " + std::string(kVantoVersion) +
         "\nCopyright the vanto authors\nLicense MIT\n";
}

// Writes text on standard output; 0, or 1 when it could not be written.
inline int PrintOnStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDOUT_FILENO, text.data(), static_cast<unsigned>(std::min<size_t>(text.size(), 1u << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Answers a sole --help with the usage and --version with the version, giving the exit
// status; nothing for any other command line.
inline std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program,
                                               std::string_view usage) {
  switch (SoleStandardOption(argc, argv)) {
    case StandardOption::Help:
      return PrintOnStandardOutput(usage);
    case StandardOption::Version:
      return PrintOnStandardOutput(VersionText(program));
    case StandardOption::None:
      break;
  }
  return std::nullopt;
}

}  // namespace vanto
