#include "bench/run_directory.h"

#include <signal.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace vanto::bench {
namespace {

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

// Waits for one of the signals, removes the directory, then ends the process with the
// signal's own action, unblocked in this thread alone.
void Watch(std::filesystem::path directory, sigset_t signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  signal(signal_number, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  raise(signal_number);
}

}  // namespace

RunDirectory::RunDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vanto-bench-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("TMPDIR", path_.c_str(), 1);
  const sigset_t signals = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Never joined: it waits until the process ends.
  std::thread(Watch, path_, signals).detach();
}

RunDirectory::~RunDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vanto::bench
