// A door on the fake platform with a catalogue written by hand, for the tests of the
// selection screen: groups and areas in a few lines, the caller's bytes and local keys
// fed pass by pass, and the pane lines as the caller's frame holds them.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "door/catalogue.h"
#include "door/door_types.h"
#include "door/selection_loop.h"
#include "platform/program_exit.h"
#include "records/menu_records.h"
#include "support/fake_platform.h"
#include "support/host_texts.h"
#include "support/ra_writer.h"

namespace vanto::testing {

// What one time-slice release hands in: bytes from the caller and keys on the local
// keyboard, waiting at once.
struct InputChunk {
  std::string remote;
  std::string local;
};

enum class LoopEnd { HandedBack, InputExhausted, CarrierLost };

struct InputExhausted {};

// ESC [ row ; column H, as a cursor position goes to the caller.
inline std::string At(int column, int row) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}
inline std::string Field(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.append(width - field.size(), ' ');
  return field;
}

inline constexpr int kSelectedAttribute = 0x4F;  // 15 on 4
inline constexpr int kNormalAttribute = 0x07;    // 7 on 0
inline constexpr int kInactiveAttribute = 0x08;  // 8 on 0

// A line of a screen: its text at a column and row, in one attribute, width cells.
struct PaneLine {
  int column, row, attribute;
  std::string_view text;
  size_t width = 40;
};

// The first line of a screen that does not read as given, or "" when all do.
inline std::string LinesDiffer(const ScreenModel& screen, std::initializer_list<PaneLine> lines) {
  for (const PaneLine& line : lines) {
    const std::string want = Field(line.text, line.width);
    const auto& row = screen.cells[static_cast<size_t>(line.row - 1)];
    for (size_t i = 0; i < line.width; ++i) {
      const ScreenCell& cell = row[static_cast<size_t>(line.column - 1) + i];
      if (cell.character != static_cast<uint8_t>(want[i]) || cell.attribute != line.attribute)
        return "row " + std::to_string(line.row) + " column " +
               std::to_string(line.column + static_cast<int>(i)) + ": \"" +
               std::string(1, static_cast<char>(cell.character)) + "\" in " +
               std::to_string(cell.attribute) + ", want \"" + want.substr(i, 1) + "\" in " +
               std::to_string(line.attribute);
    }
  }
  return "";
}

class SelectionDoor {
 public:
  explicit SelectionDoor(FakePlatform& p) : platform(p), door(p) {
    door.term.OutputMode = kOutputBoth;
    door.term.caller.next.cursor_hidden = true;  // as start-up leaves it
    DoorSettings& s = door.settings;
    s.GroupPaneX = 1;
    s.GroupPaneY = 3;
    s.GroupPaneRows = 3;
    s.AreaPaneX = 41;  // the last column of the pane is 80
    s.AreaPaneY = 3;
    s.AreaPaneRows = 2;
    s.DescriptionX = 2;
    s.DescriptionY = 15;
    s.FileMenuName = "FILEMENU";
    s.MessageMenuName = "MSGMENU";
    s.StatsX = 43;
    s.StatsY = 20;
    s.StatsTemplate = "$FILES files";
    s.StatsWidth = 20;
    door.paths.HomeDirectory = temp.path().string() + kHostSeparator;
    door.paths.MenuPath = temp.path().string() + kHostSeparator;
    door.NodeNumber = 1;
  }

  FakePlatform& platform;
  TempDir temp;
  DoorContext door;

  void AddGroup(uint16_t number, std::string name) {
    door.catalogue.GroupList.push_back(GroupEntry{number, std::move(name)});
  }
  void AddArea(uint16_t number, std::string name, uint8_t first_group, bool all = false) {
    door.catalogue.AreaList.push_back(AreaEntry{number, {first_group, 0, 0, 0}, all,
                                                std::move(name)});
  }
  // Highlights group `selected` (1-based) and the first area, like a fresh group.
  void Select(uint8_t selected, uint8_t group_top = 1) {
    door.selection.GroupCount = static_cast<uint8_t>(door.catalogue.GroupList.size());
    door.selection.SelectedGroup = selected;
    door.selection.GroupTop = group_top;
    BuildVisibleList(door);
    door.selection.SelectedArea = 1;
    door.selection.AreaTop = 1;
  }

  // Runs the loop, handing in one chunk at each time-slice release that finds both
  // queues empty; ends when the chunks run out, at the hand-back or the carrier loss.
  LoopEnd Run(std::vector<InputChunk> chunks) {
    std::deque<InputChunk> pending(chunks.begin(), chunks.end());
    platform.on_time_slice = [pending](FakePlatform& p) mutable {
      if (!p.fossil.received.empty() || !p.keys.empty()) return;
      // A release that waits for nothing (the key decoder gives bytes back) is not the
      // loop waiting for input.
      if (p.time_slice_limits.back() == 0) return;
      if (pending.empty()) throw InputExhausted{};
      for (char c : pending.front().remote) p.fossil.received.push_back(static_cast<uint8_t>(c));
      for (char c : pending.front().local) p.keys.push_back(static_cast<uint8_t>(c));
      pending.pop_front();
    };
    try {
      RunSelectionLoop(door);
      return LoopEnd::HandedBack;
    } catch (const InputExhausted&) {
      return LoopEnd::InputExhausted;
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
      return LoopEnd::CarrierLost;
    }
  }

  // Redraw passes: each moves to the area pane's first line and sets its colours (the
  // "<empty>" marker goes there once more, without a colour change).
  int AreaPaneDraws() const {
    const std::string first_line = "G" + std::to_string(door.settings.AreaPaneX) + "," +
                                   std::to_string(door.settings.AreaPaneY + 1) + ";A;";
    int count = 0;
    for (size_t p = platform.video_calls.find(first_line); p != std::string::npos;
         p = platform.video_calls.find(first_line, p + 1))
      ++count;
    return count;
  }

  // What the operations drew for the caller.
  const ScreenModel& CallerFrame() const { return door.term.caller.next.screen; }
  // The caller's frame and the local console agree, the sysop's two status rows aside.
  bool ScreensAgree() const {
    for (size_t row = 0; row + 2 < kScreenRows; ++row)
      if (CallerFrame().cells[row] != platform.screen.cells[row]) return false;
    return true;
  }

  // The menu file as RA set it up, for the hand-back.
  std::string MenuFile() const { return (temp.path() / "VANTO-1.MNU").string(); }
  void WriteMenu(const Bytes& bytes) const { WriteBytes(MenuFile(), bytes); }
  // The command text now in record 2 of the menu file.
  std::string HandedBackCommand() const {
    Bytes bytes = ReadBytes(MenuFile());
    if (bytes.size() < 2 * kMenuRecordSize) return "<short file>";
    const uint8_t* field = bytes.data() + kMenuRecordSize + kMenuDataOffset;
    return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
  }
};

}  // namespace vanto::testing
