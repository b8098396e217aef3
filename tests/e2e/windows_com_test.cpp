// The Windows door on a COM port under wine, for each build VANTO_WINDOWS_BUILDS names
// (see scripts/windows_e2e.sh): wine's COM<n> is a pty the test makes (a link in the
// prefix's dosdevices), the caller on its master, the port named in VANTO_PORT0 or
// handed over by the stand-in BBS in a DOOR32.SYS. The call is the Linux door's on a
// pty, byte for byte; the door sleeps while the caller thinks; a hang-up is a lost
// carrier; a port that is not there is named.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"
#include "e2e/scripted_call.h"
#include "e2e/wine_call.h"
#include "support/exec_arguments.h"


namespace vanto::e2e {
namespace {

// wine's COM<number>: a link in the prefix to a pty's slave, held open (raw) so that the
// pty stands until the door opens it; the caller is the master.
class WineComPort {
 public:
  explicit WineComPort(int number) : name_("COM" + std::to_string(number)) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr) return;
    link_ = std::filesystem::path(prefix) / "dosdevices" / ("com" + std::to_string(number));
    std::filesystem::remove(link_);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* slave_name = ptsname(master_);
    if (slave_name == nullptr) return;
    slave_ = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) return;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    std::filesystem::create_symlink(slave_name, link_);
  }
  ~WineComPort() {
    HangUp();
    if (slave_ >= 0) close(slave_);
    if (!link_.empty()) std::filesystem::remove(link_);
  }
  WineComPort(const WineComPort&) = delete;
  WineComPort& operator=(const WineComPort&) = delete;

  bool Ready() const { return slave_ >= 0 && std::filesystem::is_symlink(link_); }
  const std::string& Name() const { return name_; }
  int Master() const { return master_; }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  std::string name_;
  std::filesystem::path link_;
  int master_ = -1;
  int slave_ = -1;
};

// A program started under wine in a node directory, headless: vanto.exe, or the
// stand-in BBS that starts it; its caller on a COM port.
class WineComDoor {
 public:
  WineComDoor(const WindowsBuild& build, const std::vector<std::string>& command,
              const std::filesystem::path& directory, const std::map<std::string, std::string>& environment,
              int caller)
      : caller_(caller) {
    const std::map<std::string, std::string> variables = WineEnvironment(environment);
    testing::ExecArguments exec(build.loader, command, variables);
    int output[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0) return;
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(null_fd, 0);
      dup2(output[1], 1);
      dup2(output[1], 2);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execvpe(build.loader.c_str(), exec.Argv(), exec.Envp());
      _exit(127);
    }
    close(null_fd);
    close(output[1]);
    output_ = output[0];
    fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  ~WineComDoor() {
    if (pid_ > 0 && !status_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  WineComDoor(const WineComDoor&) = delete;
  WineComDoor& operator=(const WineComDoor&) = delete;

  VirtualTerminal& Caller() { return screen_; }
  const std::string& RawBytes() const { return raw_; }
  const std::string& Output() const { return output_text_; }
  void Send(std::string_view keys) {
    const ssize_t sent = write(caller_, keys.data(), keys.size());
    EXPECT_EQ(sent, static_cast<ssize_t>(keys.size()));
  }
  void CallerHungUp() { caller_ = -1; }

  bool WaitUntil(const std::function<bool()>& predicate, milliseconds timeout = milliseconds{30000}) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (Pump(0); !predicate(); Pump(10)) {
      if (status_ || Clock::now() >= deadline) {
        Pump(0);
        return predicate();
      }
    }
    return true;
  }
  std::optional<int> WaitExit(milliseconds timeout = milliseconds{20000}) {
    WaitUntil([this] { return status_.has_value(); }, timeout);
    return status_;
  }

  // The CPU time (clock ticks) and the context switches of the door's threads so far.
  std::pair<long, long> Activity() const {
    long ticks = 0;
    long switches = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      std::istringstream fields(line.substr(line.rfind(')') + 2));
      std::string field;
      for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);  // utime, stime
      }
      std::ifstream status(task.path() / "status");
      for (std::string entry; std::getline(status, entry);) {
        if (entry.find("ctxt_switches:") != std::string::npos) switches += std::stol(entry.substr(entry.find(':') + 1));
      }
    }
    return {ticks, switches};
  }

  std::string Dump() const {
    return "door output:\n" + output_text_ + "\ncaller's screen:\n" + screen_.Screen();
  }

 private:
  void Pump(int timeout_ms) {
    pollfd fds[2] = {{caller_, POLLIN, 0}, {output_, POLLIN, 0}};
    if (timeout_ms > 0 && !status_) poll(fds, 2, timeout_ms);
    char buffer[4096];
    for (ssize_t n; caller_ >= 0 && (n = read(caller_, buffer, sizeof buffer)) > 0;) {
      raw_.append(buffer, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      const std::string replies = screen_.TakeReplies();
      if (!replies.empty() && write(caller_, replies.data(), replies.size()) < 0) break;
    }
    for (ssize_t n; output_ >= 0 && (n = read(output_, buffer, sizeof buffer)) > 0;) {
      output_text_.append(buffer, static_cast<size_t>(n));
    }
    int wstatus = 0;
    if (pid_ > 0 && !status_ && waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
  }

  int caller_ = -1;
  pid_t pid_ = -1;
  int output_ = -1;
  std::optional<int> status_;
  std::string raw_;
  std::string output_text_;
  VirtualTerminal screen_{25, 80, ByteEncoding::Cp437};
};

// The scripted installation as a Windows one holds it, the door copied beside it.
std::filesystem::path WindowsInstallation(E2eBbs& fixture, const WindowsBuild& build) {
  ScriptedCallBbs(fixture.bbs);
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  return InstallWindowsDoor(fixture.bbs, build);
}

// The scripted call to the Linux door on a pty, its path as VANTO_PORT0.
CallRecord LinuxPtyCall() {
  E2eBbs fixture;
  ScriptedCallBbs(fixture.bbs);
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  SessionOptions options;
  options.link = CallerLink::Pty;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  CallRecord record;
  std::string awaited;
  bool first = true;
  EXPECT_TRUE(PlayScriptedCall(
      ScriptedCallKeys(CallEnd::Enter),
      [&](const std::string& keys) {
        if (std::exchange(first, false)) record.first_key = door.RawBytesReceived().size();
        door.SendCaller(keys);
      },
      [&](const std::function<bool()>& shows) { return door.WaitUntil(shows); }, door.Caller(), awaited))
      << "waited for " << awaited << "\n" << door.Dump();
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  record.bytes = door.RawBytesReceived();
  record.menu = testing::ReadBytes(fixture.bbs.NodeMenu());
  return record;
}

std::vector<WindowsBuild> BuildsWithWine() {
  std::vector<WindowsBuild> builds = WindowsBuildsToTest();
  if (std::getenv("WINEPREFIX") == nullptr) builds.clear();
  return builds;
}

// How the door is given its COM port.
enum class PortGiven { ByName, HandedOverlapped, HandedSynchronous };

// The door on `port`, started as `given` says.
std::unique_ptr<WineComDoor> StartOnPort(const WindowsBuild& build, E2eBbs& fixture,
                                         const std::filesystem::path& door, const WineComPort& port,
                                         PortGiven given) {
  const std::map<std::string, std::string> environment = {
      {"RA", WineDrivePath(fixture.bbs.RaDir())},
      {"VANTO_PORT0", given == PortGiven::ByName ? port.Name() : "door32:DOOR32.SYS"}};
  std::vector<std::string> command = {door.string(), "1"};
  if (given != PortGiven::ByName) {
    command = {(build.directory / "standin-bbs.exe").string(),
               port.Name() + (given == PortGiven::HandedSynchronous ? ",sync" : ""), WineDrivePath(door), "1"};
  }
  return std::make_unique<WineComDoor>(build, command, fixture.bbs.NodeDir(), environment, port.Master());
}

TEST(WindowsCom, ACallOnAComPortIsTheLinuxDoorsCallAndTheWaitingDoorSleeps) {
  const std::vector<WindowsBuild> builds = BuildsWithWine();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS and WINEPREFIX name no Windows build under wine";
  const CallRecord reference = LinuxPtyCall();
  int number = 20;
  for (PortGiven given : {PortGiven::ByName, PortGiven::HandedOverlapped, PortGiven::HandedSynchronous}) {
    for (const WindowsBuild& build : builds) {
      SCOPED_TRACE(build.directory.string() + " port given " + std::to_string(static_cast<int>(given)));
      E2eBbs fixture;
      const std::filesystem::path door_path = WindowsInstallation(fixture, build);
      WineComPort port(number++);
      ASSERT_TRUE(port.Ready());
      const std::unique_ptr<WineComDoor> started = StartOnPort(build, fixture, door_path, port, given);
      WineComDoor& door = *started;
      std::vector<ScriptedKey> keys = ScriptedCallKeys(CallEnd::Enter);
      const ScriptedKey last = keys.back();
      keys.pop_back();
      std::string awaited;
      size_t first_key = 0;
      bool first = true;
      const auto send = [&](const std::string& sent) {
        if (std::exchange(first, false)) first_key = door.RawBytes().size();
        door.Send(sent);
      };
      const auto wait = [&](const std::function<bool()>& shows) { return door.WaitUntil(shows); };
      ASSERT_TRUE(PlayScriptedCall(keys, send, wait, door.Caller(), awaited)) << awaited << "\n" << door.Dump();

      // The caller thinks: a door that waits on the port's events does not wake. Looking
      // at the port, as on a handle opened for synchronous I/O, makes hundreds of
      // wake-ups in these 3 s.
      door.WaitUntil([] { return false; }, milliseconds{500});
      const auto [ticks_before, switches_before] = door.Activity();
      door.WaitUntil([] { return false; }, milliseconds{3000});
      const auto [ticks_after, switches_after] = door.Activity();
      if (given != PortGiven::HandedSynchronous) {
        EXPECT_LE(ticks_after - ticks_before, 5) << "CPU ticks in 3 s of waiting";
        EXPECT_LE(switches_after - switches_before, 20) << "wake-ups in 3 s of waiting";
      }

      ASSERT_TRUE(PlayScriptedCall({last}, send, wait, door.Caller(), awaited)) << awaited << "\n" << door.Dump();
      ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
      std::string bytes = door.RawBytes();
      std::string output = door.Output();
      if (given != PortGiven::ByName) {
        // The stand-in goes on on the port after the door.
        ASSERT_TRUE(bytes.ends_with(kStandInLine)) << door.Dump();
        bytes.resize(bytes.size() - kStandInLine.size());
        std::erase(output, '\r');
        EXPECT_EQ(output, "door started\ndoor ended 0\nline sent\n");
      } else {
        EXPECT_EQ(output, "");
      }
      EXPECT_TRUE(SameCall(bytes, first_key, reference.bytes, reference.first_key))
          << bytes.size() << " bytes against the Linux door's " << reference.bytes.size();
      EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), reference.menu);
    }
  }
}

// The caller's line fails (the pty's master closes): a lost carrier, as on Linux.
TEST(WindowsCom, AHangUpOnTheComPortIsALostCarrier) {
  const std::vector<WindowsBuild> builds = BuildsWithWine();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS and WINEPREFIX name no Windows build under wine";
  int number = 30;
  for (const WindowsBuild& build : builds) {
    SCOPED_TRACE(build.directory.string());
    E2eBbs fixture;
    const std::filesystem::path door_path = WindowsInstallation(fixture, build);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    WineComPort port(number++);
    ASSERT_TRUE(port.Ready());
    const std::unique_ptr<WineComDoor> started = StartOnPort(build, fixture, door_path, port, PortGiven::ByName);
    WineComDoor& door = *started;
    ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Contains("Uploads"); }))
        << door.Dump();
    door.WaitUntil([] { return false; }, milliseconds{1000});
    door.CallerHungUp();
    const Clock::time_point hang_up = Clock::now();
    port.HangUp();
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_LT(Clock::now() - hang_up, milliseconds{3000});
    std::string output = door.Output();
    std::erase(output, '\r');
    EXPECT_EQ(output, kCarrierLost);
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  }
}

// A COM port wine has no device for: the set-up fails, and the line after it names the
// port and why.
TEST(WindowsCom, APortThatIsNotThereIsNamed) {
  const std::vector<WindowsBuild> builds = BuildsWithWine();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS and WINEPREFIX name no Windows build under wine";
  for (const WindowsBuild& build : builds) {
    SCOPED_TRACE(build.directory.string());
    E2eBbs fixture;
    const std::filesystem::path door_path = WindowsInstallation(fixture, build);
    WineComDoor door(build, {door_path.string(), "1"}, fixture.bbs.NodeDir(),
                     {{"RA", WineDrivePath(fixture.bbs.RaDir())}, {"VANTO_PORT0", "COM39"}}, -1);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_TRUE(door.Output().starts_with("\xE2\x96\xA0 Error - Could not init Fossil at 1\r\nvanto: VANTO_PORT0=COM39: "
                                          "\\\\.\\COM39: "))
        << door.Dump();
  }
}

// A headless run whose caller is gone before the door looks at the line ends as on
// Linux, and the line after the message names the line.
TEST(WindowsCom, ALineWithoutCarrierAtTheStartIsNamed) {
  const std::vector<WindowsBuild> builds = BuildsWithWine();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS and WINEPREFIX name no Windows build under wine";
  for (const WindowsBuild& build : builds) {
    SCOPED_TRACE(build.directory.string());
    E2eBbs fixture;
    const std::filesystem::path door = WindowsInstallation(fixture, build);
    WineCall call(build, door, fixture.bbs.NodeDir(),
                  {{"RA", WineDrivePath(fixture.bbs.RaDir())}, {"VANTO_PORT0", "door32:DOOR32.SYS"}});
    ASSERT_TRUE(call.Connected()) << call.Dump();
    call.HangUp();
    ASSERT_EQ(call.WaitExit(), 0) << call.Dump();
    EXPECT_NE(call.Dump().find("\xE2\x96\xA0 Error - No caller and no local keyboard\r\n"
                               "vanto: VANTO_PORT0=door32:DOOR32.SYS: no carrier\r\n"),
              std::string::npos)
        << call.Dump();
    EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
  }
}

}  // namespace
}  // namespace vanto::e2e
