#include "door/stats_line.h"

#include <array>
#include <cstdint>

#include "door/catalogue.h"
#include "door/text_fields.h"
#include "files/dos_file.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes ":<digits>" out of the text at p and returns its value; the value is a byte,
// so a larger number is held at 255 however many digits it has.
uint8_t TakeWidthSuffix(std::string& text, size_t p) {
  if (p + 1 >= text.size() || text[p] != ':' || !IsDigit(text[p + 1])) return 0;
  text.erase(p, 1);
  unsigned width = 0;
  while (p < text.size() && IsDigit(text[p])) {
    width = width * 10 + static_cast<unsigned>(text[p] - '0');
    if (width > 255) width = 255;
    text.erase(p, 1);
  }
  return static_cast<uint8_t>(width);
}

enum class Replacement : uint8_t { Files, Kilobytes, GroupName, AreaName, Bytes };

struct TokenRule {
  std::string_view token;
  Replacement replacement;
};

constexpr std::array<TokenRule, 5> kTokens{{
    {"$FILES", Replacement::Files},
    {"$KBYTES", Replacement::Kilobytes},
    {"$GROUPNAME", Replacement::GroupName},
    {"$AREANAME", Replacement::AreaName},
    {"$BYTES", Replacement::Bytes},
}};

}  // namespace

std::string ExpandStatsTemplate(std::string_view template_text, const AreaStats& stats,
                                std::string_view group_name, std::string_view area_name) {
  std::string text(template_text.substr(0, kMaxStatsText));
  for (const TokenRule& rule : kTokens) {
    size_t from = 0;
    for (;;) {
      size_t p = text.find(rule.token, from);
      if (p == std::string::npos) break;
      text.erase(p, rule.token.size());
      std::string insert;
      switch (rule.replacement) {
        case Replacement::Files:
          insert = FormatNumber(stats.FileCount, TakeWidthSuffix(text, p));
          break;
        case Replacement::Kilobytes: {
          // The byte total is a signed field; its kilobytes are taken as unsigned.
          TakeWidthSuffix(text, p);
          uint32_t kilobytes = static_cast<uint32_t>(stats.TotalBytes) >> 10;
          insert = FormatNumber(static_cast<int32_t>(kilobytes), 5);
          break;
        }
        case Replacement::GroupName:
          insert = group_name;
          break;
        case Replacement::AreaName:
          insert = area_name;
          break;
        case Replacement::Bytes:
          TakeWidthSuffix(text, p);
          insert = FormatNumber(stats.TotalBytes, 7);
          break;
      }
      text.insert(p, insert);
      if (text.size() > kMaxStatsText) text.resize(kMaxStatsText);
      // The search goes on behind the inserted text, so a name holding the token is
      // inserted once and never expanded by its own pass.
      from = p + insert.size();
      if (from >= text.size()) break;
    }
  }
  return text;
}

void DrawStatsLine(DoorContext& door) {
  door.StatsShown = true;
  const GroupEntry* group = SelectedGroupEntry(door);
  const AreaEntry* area = SelectedAreaEntry(door);
  AreaStats stats;
  if (area && area->Number > 0) {
    // One 8-byte record, read afresh on every pass; nothing is cached.
    const std::string path = door.paths.HomeDirectory + "VANTO.IDX";
    std::array<uint8_t, kAreaStatsSize> record{};
    SeekOrDie(door.platform, kDoorFileErrors, door.StatsIndex,
              static_cast<uint32_t>(area->Number - 1u) * kAreaStatsSize, path);
    ReadExactOrDie(door.platform, kDoorFileErrors, door.StatsIndex, record.data(),
                   kAreaStatsSize, path);
    stats = DecodeAreaStats(record);
  }
  std::string text =
      ExpandStatsTemplate(door.settings.StatsTemplate, stats,
                          group ? group->Name.View() : std::string_view(),
                          area ? area->Name.View() : std::string_view());
  TermGotoXY(door.term, door.settings.StatsX, door.settings.StatsY);
  TermSetColours(door.term, door.colours.stats.fg, door.colours.stats.bg);
  WriteField(door.term, text, door.settings.StatsWidth);
}

void EraseStatsLine(DoorContext& door) {
  TermGotoXY(door.term, door.settings.StatsX, door.settings.StatsY);
  WriteField(door.term, "", door.settings.StatsWidth);
  door.StatsShown = false;
}

}  // namespace vanto
