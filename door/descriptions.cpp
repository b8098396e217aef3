#include "door/descriptions.h"
#include "door/door_files.h"
#include "terminal/terminal_output.h"

#include <vector>

#include "door/catalogue.h"
#include "door/text_fields.h"
#include "files/dos_file.h"

namespace vanto {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfText = 0x1A;  // Ctrl-Z
constexpr uint32_t kReadBlock = 512;
// Five lines of thirty characters, and a sysop's longer text of which they are the
// start, stay far below this; a device or a pipe in the file's place is cut here.
constexpr uint32_t kDescriptionFileLimit = 64 * 1024;

}  // namespace

void DescriptionReader::Feed(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    if (done) return;
    if (after_cr) {
      after_cr = false;
      if (byte == kLineFeed) continue;
    }
    if (byte == kEndOfText) {
      done = true;
      return;
    }
    // A lone LF ends a line too: description files written on the host have no CR,
    // and a raw LF would move the caller's cursor off the panel.
    if (byte == kCarriageReturn || byte == kLineFeed) {
      after_cr = byte == kCarriageReturn;
      if (++line == kDescriptionLines) done = true;
      continue;
    }
    std::string& text = lines[line];
    if (text.size() < kDescriptionWidth) text.push_back(static_cast<char>(byte));
  }
}

DescriptionText ReadDescriptionLines(std::span<const uint8_t> bytes) {
  DescriptionReader reader;
  reader.Feed(bytes);
  return reader.lines;
}

std::string DescriptionPath(const SystemPaths& paths, std::string_view prefix,
                            uint16_t number) {
  std::string path = paths.HomeDirectory;
  path += "DESCRIPT\\";
  path += prefix;
  path += FormatNumber(number, 0);
  path += ".TXT";
  return path;
}

void ShowDescription(DoorContext& door, const std::string& path) {
  Terminal& term = door.term;
  const DoorSettings& settings = door.settings;
  TermSetBackground(term, 0);
  if (!door.PanelBlank) {
    for (uint8_t j = 1; j <= kDescriptionLines; ++j) {
      TermGotoXY(term, settings.DescriptionX, static_cast<uint8_t>(settings.DescriptionY + j));
      WriteField(term, "", kDescriptionWidth);
    }
    door.PanelBlank = true;
  }
  TermSetForeground(term, door.colours.description.fg);
  TermSetBackground(term, door.colours.description.bg);
  if (path.empty()) return;

  // Only as much of the file is read as the panel needs; any failure on a file that
  // exists ends the door.
  Platform& platform = door.platform;
  DosHandle handle = OpenOrDie(platform, kDoorFileErrors, path, OpenMode::ReadOnly);
  LimitedFileRead file{platform, kDoorFileErrors, handle, path, kDescriptionFileLimit};
  DescriptionReader reader;
  std::vector<uint8_t> block(kReadBlock);
  while (!reader.done) {
    const uint32_t got = file.Read(block.data(), kReadBlock);
    if (got == 0) break;
    reader.Feed(std::span<const uint8_t>(block.data(), got));
  }
  // Said once a run: the panel is drawn again at every key.
  if (!reader.done && file.GoesOnPastLimit() && door.CutDescriptions.insert(path).second) {
    platform.DosWriteStandardError(file.CutLine(" before its five lines ended"));
  }
  for (uint8_t j = 1; j <= kDescriptionLines; ++j) {
    TermGotoXY(term, settings.DescriptionX, static_cast<uint8_t>(settings.DescriptionY + j));
    WriteField(term, reader.lines[j - 1u], kDescriptionWidth);
    door.PanelBlank = false;
  }
  CloseOrDie(platform, kDoorFileErrors, handle, path);
}

void ShowGroupDescription(DoorContext& door) {
  const GroupEntry* group = SelectedGroupEntry(door);
  std::string path;
  if (group) {
    path = DescriptionPath(door.paths, door.Kind == CatalogueKind::FileAreas ? "FG" : "MG",
                           group->Number);
    if (!DoorFileUsable(door, path, "a blank panel")) path.clear();
  }
  ShowDescription(door, path);
}

void ShowAreaDescription(DoorContext& door) {
  const GroupEntry* group = SelectedGroupEntry(door);
  const AreaEntry* area = SelectedAreaEntry(door);
  std::string path;
  // An area has its description only under its first group; shown through a further
  // group or through AllGroups it gets a blank panel.
  if (group && area && area->Groups[0] == group->Number) {
    path = DescriptionPath(door.paths, door.Kind == CatalogueKind::FileAreas ? "FA" : "MA",
                           area->Number);
    if (!DoorFileUsable(door, path, "a blank panel")) path.clear();
  }
  ShowDescription(door, path);
}

}  // namespace vanto
