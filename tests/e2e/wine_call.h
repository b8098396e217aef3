// A call to the Windows door under wine, as a caller on telnet sees it: the stand-in BBS
// (tests/win32/standin_bbs.cpp) started under wine in the node directory, the caller
// connected to the port it reports, every byte the caller receives kept and read
// through libvterm, and the stand-in's report lines timed as they come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/telnet_peer.h"
#include "support/ra_writer.h"
#include "e2e/virtual_terminal.h"

namespace vanto::e2e {

// Where a Windows build stands: its directory holds vanto.exe and standin-bbs.exe.
struct WindowsBuild {
  std::filesystem::path directory;
  std::string loader;  // the wine that runs its programs: wine, or wine64 for 64-bit ones
};

// The builds named by VANTO_WINDOWS_BUILDS (directories, separated by ':'); none when it
// is unset.
std::vector<WindowsBuild> WindowsBuildsToTest();

// The path by which a Windows program reaches a host path: wine's drive Z: is /.
std::string WineDrivePath(const std::filesystem::path& host_path);

// This process's environment less RA, VANTO_* and the display, with wine quiet unless
// WINEDEBUG is set, and `environment` over it: what a program started under wine gets.
std::map<std::string, std::string> WineEnvironment(const std::map<std::string, std::string>& environment);

// Writes the installation's CONFIG.RA with the paths a Windows door reaches it by and
// copies the build's vanto.exe into its door directory; gives the door's host path.
std::filesystem::path InstallWindowsDoor(const testing::RaInstallation& bbs, const WindowsBuild& build);

// The stand-in's own line after the door, as it sends it.
inline constexpr std::string_view kStandInLine = "\r\nBack at the stand-in BBS.\r\n";

// A caller who reads at most `bytes` every `every` through a receive buffer of
// receive_buffer bytes (0: the host's own), as a caller on a slow line; bytes 0 reads
// everything at once.
struct CallerPace {
  size_t bytes = 0;
  std::chrono::milliseconds every{20};
  int receive_buffer = 0;
};

class WineCall {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the stand-in with `door` (a host path) and its arguments (node 1 unless
  // given) in `directory`, with the environment added to this process's own (less RA and
  // VANTO_*), and connects as its caller.
  WineCall(const WindowsBuild& build, const std::filesystem::path& door,
           const std::filesystem::path& directory, const std::map<std::string, std::string>& environment,
           const std::vector<std::string>& door_arguments = {"1"}, CallerPace pace = {});
  ~WineCall();
  WineCall(const WineCall&) = delete;
  WineCall& operator=(const WineCall&) = delete;

  // False when the stand-in did not report its port in time or the caller could not
  // connect; Dump says why.
  bool Connected() const { return connected_; }

  VirtualTerminal& Caller() { return screen_; }
  void Send(std::string_view bytes);
  void HangUp();
  bool WaitUntil(const std::function<bool()>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The stand-in's status once it has ended within the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Every byte the caller received, the stand-in's own line included.
  const std::string& RawBytes() const { return raw_; }
  // The door's timing marks that the caller answered.
  size_t TimingMarksAnswered() const { return marks_answered_; }
  // When the stand-in reported a line that starts with `prefix`.
  std::optional<Clock::time_point> ReportTime(std::string_view prefix) const;
  const std::string& Reports() const { return reports_; }
  std::string Dump() const;

 private:
  struct Report {
    std::string line;
    Clock::time_point at;
  };
  void Pump(std::chrono::milliseconds timeout);
  void ReadCaller();
  void ReadReports();
  bool AwaitPort(uint16_t& port);

  CallerPace pace_;
  Clock::time_point last_read_{};
  pid_t pid_ = -1;
  std::optional<int> status_;
  int caller_ = -1;
  bool connected_ = false;
  int reports_pipe_ = -1;
  int errors_pipe_ = -1;
  std::string reports_;  // the stand-in's standard output as it came
  std::string errors_;   // standard error of the stand-in, the door and wine
  std::vector<Report> report_lines_;
  std::string raw_;
  TelnetReader telnet_;
  size_t marks_answered_ = 0;
  VirtualTerminal screen_{25, 80, ByteEncoding::Cp437};
};

}  // namespace vanto::e2e
