// A slow caller of the Windows door under wine, through the stand-in BBS, beside the
// Linux door's on the same kind of line (telnet on TCP): a caller who reads 240 bytes a
// second through a small receive buffer gets its first selection screen in about as
// many bytes. The figures of 160 PgDn and PgUp held after it are printed for both:
// wine keeps a send buffer's size to itself, so the Windows door's pace (the room in a
// small send buffer) shows only on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <string_view>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/example_door.h"
#include "e2e/wine_call.h"

namespace vanto::e2e {
namespace {

using std::chrono::milliseconds;

constexpr CallerPace kModem{12, milliseconds{50}, 1024};  // 240 bytes a second
constexpr milliseconds kQuiet{1500};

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

PacedVisit Visit(const CallSide& call) {
  PacedVisit visit;
  call.wait([&] { return call.bytes() > 0; }, milliseconds{30000});
  const Clock::time_point first = Clock::now();
  const Clock::time_point screen_done = UntilQuiet(call);
  visit.screen_bytes = call.bytes();
  visit.screen_seconds = std::chrono::duration<double>(screen_done - first).count();
  // Into the area pane, then PgDn and PgUp in turn, thirty a second as a held key
  // repeats: every one redraws the pane.
  call.send("\x1B[C");
  for (int i = 0; i < 160; ++i) {
    call.send(i % 2 == 0 ? "\x1B[6~" : "\x1B[5~");
    call.wait([] { return false; }, milliseconds{33});  // reading meanwhile, at the caller's pace
  }
  const Clock::time_point last_key = Clock::now();
  const Clock::time_point settled = UntilQuiet(call);
  visit.key_bytes = call.bytes() - visit.screen_bytes;
  visit.settle_seconds = std::max(0.0, std::chrono::duration<double>(settled - last_key).count());
  return visit;
}

void Print(const char* who, const PacedVisit& v) {
  std::printf("%s: first screen %zu bytes in %.2f s; 160 PgDn/PgUp %zu bytes, settled %.2f s after the last key\n",
              who, v.screen_bytes, v.screen_seconds, v.key_bytes, v.settle_seconds);
}

TEST(WindowsCall, ASlowCallerGetsFramesAtTheLinesPace) {
  const std::vector<WindowsBuild> builds = WindowsBuildsToTest();
  if (builds.empty()) GTEST_SKIP() << "VANTO_WINDOWS_BUILDS names no Windows build";
  PacedVisit linux_visit;
  {
    E2eBbs fixture;
    InstallExamples(fixture.bbs, 20, true);
    SessionOptions options;
    options.link = CallerLink::Tcp;
    options.environment["VANTO_PORT0"] = "telnet:3";
    options.write_installation = false;
    options.caller_read_bytes = kModem.bytes;
    options.caller_read_every = kModem.every;
    options.caller_receive_buffer = kModem.receive_buffer;
    DoorSession door(fixture.bbs, options);
    linux_visit = Visit({[&](const std::function<bool()>& p, milliseconds limit) { return door.WaitUntil(p, limit); },
                         [&] { return door.RawBytesReceived().size(); },
                         [&](std::string_view keys) { door.SendCaller(keys); }});
    Print("Linux", linux_visit);
  }
  for (const WindowsBuild& build : builds) {
    SCOPED_TRACE(build.directory.string());
    E2eBbs fixture;
    InstallExamples(fixture.bbs, 20, true);
    testing::WriteBytes(fixture.bbs.RaDir() / "CONFIG.RA",
                        testing::EncodeSystemConfig(WineDrivePath(fixture.bbs.MenuDir()),
                                                    WineDrivePath(fixture.bbs.FileBaseDir()) + "\\"));
    const std::filesystem::path door = fixture.bbs.HomeDir() / "vanto.exe";
    std::filesystem::copy_file(build.directory / "vanto.exe", door);
    WineCall call(build, door, fixture.bbs.NodeDir(),
                  {{"RA", WineDrivePath(fixture.bbs.RaDir())}, {"VANTO_PORT0", "door32:DOOR32.SYS"}}, {"1"}, kModem);
    ASSERT_TRUE(call.Connected()) << call.Dump();
    const PacedVisit windows =
        Visit({[&](const std::function<bool()>& p, milliseconds limit) { return call.WaitUntil(p, limit); },
               [&] { return call.RawBytes().size(); }, [&](std::string_view keys) { call.Send(keys); }});
    Print(build.directory.filename().c_str(), windows);
    EXPECT_LE(windows.screen_bytes, linux_visit.screen_bytes + 512) << call.Dump();
  }
}

}  // namespace
}  // namespace vanto::e2e
