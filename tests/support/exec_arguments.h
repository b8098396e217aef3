// A program's command line and environment as execve takes them, made in full before a
// fork: after it, in a process with threads, the child may only call what is
// async-signal-safe, so it must not allocate.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vanto::testing {

struct ExecArguments {
  ExecArguments(const std::string& argv0, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment) {
    strings_.push_back(argv0);
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    const size_t argc = strings_.size();
    for (const auto& [name, value] : environment) strings_.push_back(name + "=" + value);
    for (size_t i = 0; i < strings_.size(); ++i) (i < argc ? argv_ : envp_).push_back(strings_[i].data());
    argv_.push_back(nullptr);
    envp_.push_back(nullptr);
  }
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  char** Argv() { return argv_.data(); }
  char** Envp() { return envp_.data(); }

 private:
  std::vector<std::string> strings_;  // not resized once the pointers are taken
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace vanto::testing
