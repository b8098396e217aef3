// Runs a real program with pipes for its standard I/O, a given environment and current
// directory, and a deadline; returns its exit status and what it wrote.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vanto::testing {

struct ProcessResult {
  int status = -1;          // exit status, or 128 + signal
  bool timed_out = false;
  std::string out;          // standard output
  std::string err;          // standard error
};

struct ProcessSpec {
  std::filesystem::path program;
  std::vector<std::string> arguments;           // without argv[0]
  std::string argv0;                            // empty: the program path
  std::map<std::string, std::string> environment;  // the whole environment
  std::filesystem::path directory;              // current directory
  std::string input;                            // written to standard input, then closed
  std::chrono::milliseconds deadline{10000};
};

ProcessResult RunProcess(const ProcessSpec& spec);

// The built programs.
std::filesystem::path VantoBinary();
std::filesystem::path VantoIdxBinary();
std::filesystem::path VantoMenuBinary();

}  // namespace vanto::testing
