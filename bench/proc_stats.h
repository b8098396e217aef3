// What the kernel reports about a running process in /proc: processor time, sleeps
// taken of its own accord, and memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vanto::bench {

// Time spent on a processor, in nanoseconds (schedstat, else utime + stime).
uint64_t ProcessorTimeNs(pid_t pid);
// voluntary_ctxt_switches: each is a sleep the process went into, so each wake-up.
uint64_t VoluntarySwitches(pid_t pid);
// A "Name:   N kB" field of /proc/<pid>/status (VmRSS) or smaps_rollup (Pss, ...).
uint64_t StatusKb(pid_t pid, const std::string& field);
uint64_t RollupKb(pid_t pid, const std::string& field);

inline double KbToMb(uint64_t kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace vanto::bench
