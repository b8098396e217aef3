// One call's keys, each with what the caller's screen shows once the door has answered
// it: played key by key, two runs of the same call send the door the same keys at the
// same points of its screen, so the bytes they receive can be compared whole.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/virtual_terminal.h"
#include "support/ra_writer.h"

namespace vanto::e2e {

struct ScriptedKey {
  std::string keys;
  const char* answered;  // for failure messages
  std::function<bool(const VirtualTerminal&)> shows;
};

enum class CallEnd { Enter, EscEsc, HangUp };

// Two file groups, the second with two areas: the call moves to the second group, and
// then takes its second area (Enter), leaves (Esc Esc) or hangs up.
void ScriptedCallBbs(testing::RaInstallation& bbs);
// The keys of the call up to its end; a hang-up's keys end before it.
std::vector<ScriptedKey> ScriptedCallKeys(CallEnd end);
// The node menu's second record after the call, or "" when the menu stays as it was.
std::string ScriptedCallCommand(CallEnd end);

// Plays the keys: sends each once the screen shows the answer to the one before, and
// waits for the answer to the last (none for keys that end the call). False, with what
// was awaited, when an answer did not come.
bool PlayScriptedCall(const std::vector<ScriptedKey>& script,
                      const std::function<void(const std::string&)>& send,
                      const std::function<bool(const std::function<bool()>&)>& wait_until,
                      const VirtualTerminal& screen, std::string& awaited);

// What a call left: every byte the caller's line carried from the door, the node menu,
// and for a hang-up the time from it to the door's end.
struct CallRecord {
  std::string bytes;
  size_t first_key = 0;  // bytes received when the first key was sent
  testing::Bytes menu;
  std::chrono::milliseconds hang_up_to_end{0};
};

// Two calls' bytes are the same call's: equal, or equal from the first key on. Before it
// the intro's animation steps every 5 ms, and a step that falls due while the caller has
// not yet read the one before is drawn together with the next (the door sends a frame
// only once the line has carried the last), so how the intro arrives follows how
// promptly the caller reads; each key's answer is one frame against a settled screen,
// the same bytes however the intro came. first_key: the bytes received when the first
// key was sent.
bool SameCall(const std::string& a, size_t a_first_key, const std::string& b, size_t b_first_key);

// The scripted call on telnet to the Linux door, the socket given as telnet:<k> or, with
// door32, in a DOOR32.SYS in the node directory.
CallRecord LinuxTelnetCall(CallEnd end, bool door32);

}  // namespace vanto::e2e
