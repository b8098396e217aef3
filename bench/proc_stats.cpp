/*
 * Each figure comes from a fresh read of a file under /proc, searched as text. A file that cannot
 * be opened or a field that is not there throws instead of counting as zero; ProcessorTimeNs alone
 * has a second source to fall back on.
 */
#include "bench/proc_stats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vanto::bench {
namespace {

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  if (!in) throw std::runtime_error("cannot read /proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after "field:" at the start of a line.
uint64_t FieldValue(const std::string& text, const std::string& field, const std::string& file) {
  const std::string key = field + ":";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The colon belongs to the key, so "Pss" does not match a "Pss_Anon:" line. stoull skips the
    // blanks before the number and stops at " kB".
    if (text.compare(at, key.size(), key) == 0)
      return std::stoull(text.substr(at + key.size(), end - at - key.size()));
    at = end + 1;
  }
  throw std::runtime_error("no " + field + " in " + file);
}

}  // namespace

uint64_t ProcessorTimeNs(pid_t pid) {
  try {
    std::istringstream schedstat(ProcFile(pid, "schedstat"));
    uint64_t on_cpu = 0;
    if (schedstat >> on_cpu) return on_cpu;
  } catch (const std::runtime_error&) {
  }
  // Fields 14 and 15 of stat, after the command name in parentheses.
  const std::string stat = ProcFile(pid, "stat");
  // The command name may itself hold blanks and parentheses, so counting starts after the last
  // ')', at field 3. The loop drops fields 3 to 13.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  uint64_t utime = 0, stime = 0;
  fields >> utime >> stime;
  // Clock ticks to nanoseconds: at 100 ticks a second, 250 ticks are 2500000000 ns.
  return (utime + stime) * 1000000000ull / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

uint64_t VoluntarySwitches(pid_t pid) {
  return FieldValue(ProcFile(pid, "status"), "voluntary_ctxt_switches", "status");
}

uint64_t StatusKb(pid_t pid, const std::string& field) {
  return FieldValue(ProcFile(pid, "status"), field, "status");
}

uint64_t RollupKb(pid_t pid, const std::string& field) {
  return FieldValue(ProcFile(pid, "smaps_rollup"), field, "smaps_rollup");
}

}  // namespace vanto::bench
