/*
 * Drives one fixed call through the door and keeps what it leaves, so that runs can be compared.
 * The call is data: a list of keys, each paired with a test of the caller's screen. The player
 * knows no transport; it sends and waits through callbacks, which the telnet run binds to a live
 * door session. The comparison then uses the received bytes together with the count noted at the
 * first key.
 */
#include "e2e/scripted_call.h"

#include <gtest/gtest.h>

#include <utility>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {

namespace {

constexpr int kHighlight = 4;  // the highlighted entry of the pane with the focus: red

// Captures by value, so the test outlives this call, but of the text only the pointer is kept:
// pass string literals.
std::function<bool(const VirtualTerminal&)> Highlighted(int row, int col, const char* text) {
  return [=](const VirtualTerminal& screen) {
    return screen.Find(text) == std::make_pair(row, col) && screen.CellAt(row, col).bg == kHighlight;
  };
}

}  // namespace

void ScriptedCallBbs(testing::RaInstallation& bbs) {
  bbs.file_groups = {{"General files"}, {"Games"}};
  bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}}, {"Quake", {2, 0, 0, 0}}};
}

std::vector<ScriptedKey> ScriptedCallKeys(CallEnd end) {
  // The first step has no keys: it only waits, so no key goes out before the group pane stands.
  std::vector<ScriptedKey> script = {
      {"", "the group pane", Highlighted(4, 2, "General files")},
      {"\x1B[B", "the second group and its areas",
       [](const VirtualTerminal& screen) {
         // Quake, second area of group 2, shows on row 5 only once the area pane has followed the
         // highlight.
         return Highlighted(5, 2, "Games")(screen) && screen.Find("Quake") == std::make_pair(5, 40);
       }},
  };
  switch (end) {
    case CallEnd::Enter:
      script.push_back({"\r", "the area pane", Highlighted(4, 40, "Doom")});
      script.push_back({"\x1B[B", "the second area", Highlighted(5, 40, "Quake")});
      // A null test makes the player send the keys and go on without waiting.
      script.push_back({"\r", "the end of the call", nullptr});
      break;
    case CallEnd::EscEsc:
      script.push_back({"\x1B\x1B", "the end of the call", nullptr});
      break;
    case CallEnd::HangUp:
      break;
  }
  return script;
}

std::string ScriptedCallCommand(CallEnd end) {
  switch (end) {
    case CallEnd::Enter: return "FILEMENU /FG=2 /F=3";
    case CallEnd::EscEsc: return "FILEMENU /FG=1 /F=1";
    case CallEnd::HangUp: break;
  }
  return "";
}

bool PlayScriptedCall(const std::vector<ScriptedKey>& script,
                      const std::function<void(const std::string&)>& send,
                      const std::function<bool(const std::function<bool()>&)>& wait_until,
                      const VirtualTerminal& screen, std::string& awaited) {
  for (const ScriptedKey& key : script) {
    if (!key.keys.empty()) send(key.keys);
    if (key.shows && !wait_until([&] { return key.shows(screen); })) {
      awaited = key.answered;
      return false;
    }
  }
  return true;
}

bool SameCall(const std::string& a, size_t a_first_key, const std::string& b, size_t b_first_key) {
  if (a == b) return true;
  // Counts the equal bytes at the end; what remains in front must lie before each call's first
  // key. With "xxABC" (first key at 2) and "yABC" (at 1), 3 are common, leaving 2 and 1, so they
  // match.
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[a.size() - 1 - common] == b[b.size() - 1 - common]) ++common;
  return a.size() - common <= a_first_key && b.size() - common <= b_first_key;
}

CallRecord LinuxTelnetCall(CallEnd end, bool door32) {
  E2eBbs fixture;
  ScriptedCallBbs(fixture.bbs);
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  SessionOptions options;
  options.link = CallerLink::Telnet;
  options.write_installation = false;
  if (door32) {
    testing::WriteText(fixture.bbs.NodeDir() / "DOOR32.SYS",
                       "2\r\n" + std::to_string(options.caller_fd) + "\r\nThe BBS\r\n1\r\nA Caller\r\n");
    options.environment["VANTO_PORT0"] = "door32:DOOR32.SYS";
  }
  DoorSession door(fixture.bbs, options);
  std::string awaited;
  CallRecord record;
  bool first = true;
  const bool played = PlayScriptedCall(
      ScriptedCallKeys(end),
      [&](const std::string& keys) {
        // Noted before sending, so no byte of the answer is counted; the exchange makes it happen
        // once.
        if (std::exchange(first, false)) record.first_key = door.RawBytesReceived().size();
        door.SendCaller(keys);
      },
      [&](const std::function<bool()>& shows) { return door.WaitUntil(shows); }, door.Caller(), awaited);
  // EXPECT, since gtest's ASSERT cannot return from a function with a result.
  EXPECT_TRUE(played) << "waited for " << awaited << "\n" << door.Dump();
  const Clock::time_point hang_up = Clock::now();
  if (end == CallEnd::HangUp) door.Hangup();
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  record.hang_up_to_end = std::chrono::duration_cast<milliseconds>(door.ExitTime() - hang_up);
  record.bytes = door.RawBytesReceived();
  record.menu = testing::ReadBytes(fixture.bbs.NodeMenu());
  return record;
}

}  // namespace vanto::e2e
