// The bench's temporary files in one directory of its own, made TMPDIR for the run and
// removed at its end, also when SIGINT, SIGTERM or SIGHUP ends it: a watcher takes these
// signals, removes the directory and lets the signal end the bench as it would have (its
// children then get SIGTERM from the kernel).
#pragma once

#include <filesystem>

namespace vanto::bench {

class RunDirectory {
 public:
  // Before any other thread starts: the signals are blocked here and in every thread
  // made after, and taken by the watcher alone.
  RunDirectory();
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace vanto::bench
