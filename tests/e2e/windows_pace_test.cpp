// A slow caller of the Windows door under wine, through the stand-in BBS, beside the
// Linux door's on the same kind of line (telnet on TCP): Winsock tells nothing of a
// socket's unsent bytes, so the Windows door follows each frame with a telnet timing
// mark, and the caller's answer says it has read that far. A caller reading 240 bytes a
// second gets its first selection screen within the modem bench's budget and a held
// Down at about the Linux door's cost; one reading 64 bytes every 20 ms holds PgDn and
// PgUp for 160 keys at about the Linux door's bytes and time to settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/example_door.h"
#include "e2e/wine_call.h"

namespace vanto::e2e {
namespace {

using std::chrono::milliseconds;

constexpr CallerPace kModem{12, milliseconds{50}, 1024};    // 240 bytes a second
constexpr CallerPace kQuicker{64, milliseconds{20}, 1024};  // 3,200 bytes a second
constexpr milliseconds kQuiet{1500};
// The modem bench's budget for the first screen: the intro's own 0.9 s and 0.6 s more
// than the screen's bytes take at the line's pace.
constexpr double kScreenSlack = 1.5;

struct PacedVisit {
  size_t screen_bytes = 0;
  double screen_seconds = 0;  // from the first byte to the last of the first screen
  size_t key_bytes = 0;       // for the held keys
  double settle_seconds = 0;  // from the last key to the last byte
};

// What a call offers the visit: a wait that reads meanwhile (true once the predicate
// holds), the bytes the caller has read, keys to send.
struct CallSide {
  std::function<bool(const std::function<bool()>&, milliseconds)> wait;
  std::function<size_t()> bytes;
  std::function<void(std::string_view)> send;
};

// Waits until the line has been silent for kQuiet; answers when its last byte came.
Clock::time_point UntilQuiet(const CallSide& call) {
  size_t seen = call.bytes();
  Clock::time_point changed = Clock::now();
  call.wait(
      [&] {
        if (call.bytes() != seen) {
          seen = call.bytes();
          changed = Clock::now();
        }
        return seen > 0 && Clock::now() - changed >= kQuiet;
      },
      milliseconds{120000});
  return changed;
}

// A key held: `count` of `keys` in turn, thirty a second as a held key repeats, after
// `first` (into the area pane, where every key redraws).
struct HeldKeys {
  std::string first;
  std::vector<std::string> keys;
  int count = 0;
};

PacedVisit Visit(const CallSide& call, const HeldKeys& held) {
  PacedVisit visit;
  call.wait([&] { return call.bytes() > 0; }, milliseconds{30000});
  const Clock::time_point first = Clock::now();
  const Clock::time_point screen_done = UntilQuiet(call);
  visit.screen_bytes = call.bytes();
  visit.screen_seconds = std::chrono::duration<double>(screen_done - first).count();
  call.send(held.first);
  for (int i = 0; i < held.count; ++i) {
    call.send(held.keys[static_cast<size_t>(i) % held.keys.size()]);
    call.wait([] { return false; }, milliseconds{33});  // reading meanwhile, at the caller's pace
  }
  const Clock::time_point last_key = Clock::now();
  const Clock::time_point settled = UntilQuiet(call);
  visit.key_bytes = call.bytes() - visit.screen_bytes;
  visit.settle_seconds = std::max(0.0, std::chrono::duration<double>(settled - last_key).count());
  return visit;
}

void Print(const std::string& who, const PacedVisit& v) {
  std::printf("%s: first screen %zu bytes in %.2f s; held keys %zu bytes, settled %.2f s after the last key\n",
              who.c_str(), v.screen_bytes, v.screen_seconds, v.key_bytes, v.settle_seconds);
}

PacedVisit LinuxVisit(CallerPace pace, const HeldKeys& held) {
  E2eBbs fixture;
  InstallExamples(fixture.bbs, 20, true);
  SessionOptions options;
  options.link = CallerLink::Tcp;
  options.environment["VANTO_PORT0"] = "telnet:3";
  options.write_installation = false;
  options.caller_read_bytes = pace.bytes;
  options.caller_read_every = pace.every;
  options.caller_receive_buffer = pace.receive_buffer;
  DoorSession door(fixture.bbs, options);
  return Visit({[&](const std::function<bool()>& p, milliseconds limit) { return door.WaitUntil(p, limit); },
                [&] { return door.RawBytesReceived().size(); },
                [&](std::string_view keys) { door.SendCaller(keys); }},
               held);
}

std::optional<PacedVisit> WindowsVisit(const WindowsBuild& build, CallerPace pace, const HeldKeys& held) {
  E2eBbs fixture;
  InstallExamples(fixture.bbs, 20, true);
  const std::filesystem::path door = InstallWindowsDoor(fixture.bbs, build);
  WineCall call(build, door, fixture.bbs.NodeDir(),
                {{"RA", WineDrivePath(fixture.bbs.RaDir())}, {"VANTO_PORT0", "door32:DOOR32.SYS"}}, {"1"}, pace);
  if (!call.Connected()) {
    ADD_FAILURE() << call.Dump();
    return std::nullopt;
  }
  const PacedVisit visit =
      Visit({[&](const std::function<bool()>& p, milliseconds limit) { return call.WaitUntil(p, limit); },
             [&] { return call.RawBytes().size(); }, [&](std::string_view keys) { call.Send(keys); }},
            held);
  EXPECT_GT(call.TimingMarksAnswered(), 0u) << "the door paced by timing marks";
  return visit;
}

TEST(WindowsCall, ASlowCallerGetsFramesAtTheLinesPace) {
  const std::vector<WindowsBuild> builds = WindowsBuildsToTest();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS names no Windows build";
  const HeldKeys down{"\x1B[C", {"\x1B[B"}, 30};
  const HeldKeys pages{"\x1B[C", {"\x1B[6~", "\x1B[5~"}, 160};
  struct Case {
    const char* name;
    CallerPace pace;
    HeldKeys held;
    bool screen_budget;  // the modem bench's budget for the first screen holds
  };
  for (const Case& c : {Case{"240 bytes a second, Down held", kModem, down, true},
                        Case{"64 bytes every 20 ms, PgDn and PgUp held", kQuicker, pages, false}}) {
    SCOPED_TRACE(c.name);
    std::printf("%s\n", c.name);
    const PacedVisit linux_visit = LinuxVisit(c.pace, c.held);
    Print("  Linux", linux_visit);
    for (const WindowsBuild& build : builds) {
      SCOPED_TRACE(build.directory.string());
      const std::optional<PacedVisit> windows = WindowsVisit(build, c.pace, c.held);
      if (!windows) continue;
      Print("  " + build.directory.filename().string(), *windows);
      const double rate = 1000.0 * static_cast<double>(c.pace.bytes) / static_cast<double>(c.pace.every.count());
      EXPECT_LE(windows->screen_bytes, linux_visit.screen_bytes + 512);
      if (c.screen_budget) {
        EXPECT_LE(windows->screen_seconds, static_cast<double>(windows->screen_bytes) / rate + kScreenSlack);
      }
      // Held keys: frames the line has not carried give way to the latest, as on Linux;
      // without the pace every one of them would be queued for the caller. A frame more
      // or less at the end is a second of the modem's.
      EXPECT_LE(windows->key_bytes, linux_visit.key_bytes + 1024);
      EXPECT_LE(windows->settle_seconds, linux_visit.settle_seconds + 2.5);
    }
  }
}

}  // namespace
}  // namespace vanto::e2e
