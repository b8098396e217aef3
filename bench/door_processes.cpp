/*
 * Installs a catalogue, describes how to start the door or the waiter on it, and times their
 * answers over the caller's line. A DoorInstall yields a SpawnSpec, StartSet turns that into
 * running processes, and Members gathers pointers to them for the waiting functions. Take timings
 * only after AwaitSilence or AwaitSelectionScreens, since output from the start would otherwise
 * pass for an answer.
 */
#include "bench/door_processes.h"

#include <sys/resource.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "bench/bench_bbs.h"

namespace vanto::bench {

const char* LineKindName(LineKind kind) {
  switch (kind) {
    case LineKind::Socket:
      return "socket";
    case LineKind::Pty:
      return "pty";
    case LineKind::StandardIo:
      return "stdio";
    case LineKind::Telnet:
      return "telnet";
  }
  return "?";
}

DoorInstall::DoorInstall(const std::filesystem::path& door) : DoorInstall(door, WriteLargestBbs) {}

DoorInstall::DoorInstall(const std::filesystem::path& door,
                         const std::function<void(testing::RaInstallation&)>& write) {
  write(bbs);
  program = bbs.HomeDir() / "vanto";
  // Made after write, as the link lies in the home directory. A relative door path would be
  // resolved from there, not from the bench's own directory.
  std::filesystem::create_symlink(door, program);
}

SpawnSpec DoorInstall::Door(LineKind line) const {
  SpawnSpec spec;
  spec.program = program;
  spec.arguments = {"1"};
  spec.environment = {{"RA", bbs.RaDir().string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  spec.directory = bbs.NodeDir();
  switch (line) {
    case LineKind::Socket:
      spec.environment["VANTO_PORT0"] = "fd:3";
      spec.caller_line = CallerLine::Socket;
      break;
    case LineKind::Telnet:
      // The door's negotiation at the start goes unanswered, as from a raw client.
      spec.environment["VANTO_PORT0"] = "telnet:3";
      spec.caller_line = CallerLine::Socket;
      break;
    case LineKind::StandardIo:
      spec.environment["VANTO_PORT0"] = "stdio";
      spec.caller_line = CallerLine::StandardIo;
      break;
    case LineKind::Pty:
      spec.caller_line = CallerLine::Pty;
      // VANTO_PORT0 is not set here: the slave's path is known only once ChildProcess has opened
      // the pty.
      spec.pty_path_variable = "VANTO_PORT0";
      break;
  }
  return spec;
}

size_t HostNodes(const BenchOptions& options) { return options.quick ? 10 : 250; }

ProcessSet StartSet(size_t count, const SpawnSpec& spec) {
  ProcessSet set;
  // Room for the whole set up front avoids moving running processes. If one start throws, the
  // set's destructor ends those already started.
  set.reserve(count);
  for (size_t i = 0; i < count; ++i) set.emplace_back(spec);
  return set;
}

// The pointers lead into the sets, so they hold only while no set grows or goes away.
std::vector<ChildProcess*> Members(const std::vector<ProcessSet*>& sets) {
  std::vector<ChildProcess*> members;
  for (ProcessSet* set : sets)
    for (ChildProcess& p : *set) members.push_back(&p);
  return members;
}

void EnsureDescriptors(size_t needed) {
  rlimit limit{};
  const auto wanted = static_cast<rlim_t>(needed);
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  // With a soft limit of 1024 and a hard one of 4096, a need of 3000 sets 3000; a need of 10000
  // sets 4096 and then throws.
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < wanted)
    throw std::runtime_error("needs " + std::to_string(needed) + " descriptors; ulimit -n is " +
                             std::to_string(limit.rlim_cur));
}

SpawnSpec Waiter(const ProgramPaths& programs, const std::string& mode) {
  SpawnSpec spec;
  spec.program = programs.waiter;
  spec.arguments = {mode};
  spec.environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  spec.caller_line = CallerLine::Socket;
  return spec;
}

void AwaitSilence(const std::vector<ChildProcess*>& doors, milliseconds quiet) {
  for (ChildProcess* door : doors)
    if (!WaitReadable(door->Caller(), milliseconds(5000)))
      throw std::runtime_error("a door sent nothing within 5 s");
  const Clock::time_point deadline = Clock::now() + milliseconds(10000);
  for (bool silent = false; !silent;) {
    if (Clock::now() > deadline) throw std::runtime_error("a door kept sending for 10 s");
    for (ChildProcess* door : doors) ReadAvailable(door->Caller());
    std::this_thread::sleep_for(quiet);
    silent = true;
    // The read stands before && silent so that each line is drained even after another has proved
    // noisy.
    for (ChildProcess* door : doors) silent = ReadAvailable(door->Caller()) == 0 && silent;
  }
  // A door that has ended reads as silent too, so only this look tells it from one that waits.
  for (ChildProcess* door : doors)
    if (door->Wait(milliseconds(0))) throw std::runtime_error("a door ended");
}

void AwaitSelectionScreens(const std::vector<ChildProcess*>& doors) {
  AwaitSilence(doors, milliseconds(300));
}

double AnswerMs(ChildProcess& process, char key) {
  // Leftover output would make the wait below return at once, with a time far too short.
  ReadAvailable(process.Caller());
  const Clock::time_point sent = Clock::now();
  WriteByte(process.Caller(), key);
  if (!WaitReadable(process.Caller(), milliseconds(2000)))
    throw std::runtime_error("no answer to a key within 2 s");
  // Taken before the rest of the answer is read, so the 5 ms of silence are not counted.
  const double ms = Ms(Clock::now() - sent);
  ReadUntilQuiet(process.Caller(), milliseconds(5), milliseconds(1000));
  return ms;
}

std::vector<double> AnswerTimes(ChildProcess& process, int keys, bool alternate) {
  std::vector<double> times;
  for (int i = 0; i < keys; ++i)
    times.push_back(AnswerMs(process, !alternate ? 'x' : (i % 2 == 0 ? '2' : '8')));
  return times;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace vanto::bench
