#include "e2e/scripted_call.h"

namespace vanto::e2e {

namespace {

constexpr int kHighlight = 4;  // the highlighted entry of the pane with the focus: red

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
  std::vector<ScriptedKey> script = {
      {"", "the group pane", Highlighted(4, 2, "General files")},
      {"\x1B[B", "the second group", Highlighted(5, 2, "Games")},
  };
  switch (end) {
    case CallEnd::Enter:
      script.push_back({"\r", "the area pane", Highlighted(4, 40, "Doom")});
      script.push_back({"\x1B[B", "the second area", Highlighted(5, 40, "Quake")});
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

}  // namespace vanto::e2e
