#include "door/settings_reader.h"

#include <array>
#include <vector>

#include "terminal/dos_file.h"
#include "terminal/terminal.h"

namespace vanto {

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kCr = '\r';
constexpr int kLf = '\n';
constexpr size_t kMaxText = 255;

// Discards the rest of the current line and its line end (CR LF, CR or LF).
void SkipLine(SettingsScanner& s) {
  for (;;) {
    int c = s.Next();
    if (c < 0 || c == kLf) return;
    if (c == kCr) {
      if (s.Peek() == kLf) s.Next();
      return;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Streams a DOS file through the platform in blocks.
struct DosByteStream {
  Platform& platform;
  DosHandle handle;
  const std::string& path;
  std::array<uint8_t, 512> buffer{};
  uint32_t length = 0;
  uint32_t position = 0;
  bool at_end = false;

  int Read() {
    if (position == length) {
      if (at_end) return -1;
      uint32_t got = 0;
      int error = platform.DosRead(handle, buffer.data(), static_cast<uint32_t>(buffer.size()), got);
      if (error != dos::kOk) {
        platform.DosClose(handle);
        FatalFileError(platform, kDoorFileErrors, error, path);
      }
      if (got == 0) {
        at_end = true;
        return -1;
      }
      length = got;
      position = 0;
    }
    return buffer[position++];
  }
};

template <typename Fill>
void ReadSettingsFile(DoorContext& door, const std::string& path, Fill fill) {
  Platform& platform = door.platform;
  DosHandle handle = OpenOrDie(platform, kDoorFileErrors, path, OpenMode::ReadOnly);
  DosByteStream stream{platform, handle, path};
  SettingsScanner scanner{[&stream] { return stream.Read(); }};
  auto number = [&]() -> uint8_t {
    std::optional<uint8_t> value = ScanNumber(scanner);
    if (!value) {
      platform.DosClose(handle);
      FatalFileError(platform, kDoorFileErrors, dos::kMalformedNumber, path);
    }
    return *value;
  };
  auto text = [&] { return ScanText(scanner); };
  fill(number, text);
  CloseOrDie(platform, kDoorFileErrors, handle, path);
}

}  // namespace

int SettingsScanner::Peek() {
  if (peeked == -2) {
    if (ended) {
      peeked = -1;
    } else {
      peeked = read_byte();
      if (peeked == kCtrlZ || peeked < 0) {
        peeked = -1;
        ended = true;
      }
    }
  }
  return peeked;
}

int SettingsScanner::Next() {
  int c = Peek();
  if (c >= 0) peeked = -2;
  return c;
}

std::optional<int64_t> ParseInteger(std::string_view word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    negative = word[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < word.size() && word[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == word.size()) return std::nullopt;
  constexpr int64_t kCap = int64_t{1} << 40;  // far beyond any range checked
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    int digit = HexValue(word[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > kCap) value = kCap;
  }
  return negative ? -value : value;
}

std::optional<uint8_t> ScanNumber(SettingsScanner& s) {
  while (s.Peek() >= 0 && s.Peek() <= 0x20) s.Next();
  if (s.Peek() < 0) return uint8_t{0};
  std::string word;
  while (s.Peek() > 0x20) {
    // A word longer than any number is malformed anyway; keep it bounded.
    if (word.size() < 64) word.push_back(static_cast<char>(s.Next()));
    else s.Next();
  }
  SkipLine(s);
  std::optional<int64_t> value = ParseInteger(word);
  if (!value || *value < 0 || *value > 255) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

std::string ScanText(SettingsScanner& s) {
  std::string text;
  for (;;) {
    int c = s.Peek();
    if (c < 0) return text;
    if (c == kCr || c == kLf) {
      SkipLine(s);
      return text;
    }
    s.Next();
    if (text.size() < kMaxText) text.push_back(static_cast<char>(c));
  }
}

void ReadDoorSettings(DoorContext& door) {
  DoorSettings& d = door.settings;
  ReadSettingsFile(door, door.paths.HomeDirectory + "VANTO.CFG", [&d](auto number, auto text) {
    d.GroupPaneX = number();
    d.GroupPaneY = number();
    d.AreaPaneX = number();
    d.AreaPaneY = number();
    d.GroupPaneRows = number();
    d.AreaPaneRows = number();
    d.DescriptionX = number();
    d.DescriptionY = number();
    d.FileMenuName = text();
    d.MessageMenuName = text();
    d.StatsX = number();
    d.StatsY = number();
    d.StatsTemplate = text();
    d.StatsWidth = number();
  });
}

void ReadColourTable(DoorContext& door) {
  std::string path = door.paths.HomeDirectory + "VANTO.COL";
  if (!FileExists(door.platform, path)) return;
  ColourTable& t = door.colours;
  uint8_t* slots[] = {&t.DescriptionFg,   &t.DescriptionBg,   &t.GroupSelectedFg,
                      &t.GroupSelectedBg, &t.GroupNormalFg,   &t.GroupNormalBg,
                      &t.GroupInactiveFg, &t.GroupInactiveBg, &t.AreaSelectedFg,
                      &t.AreaSelectedBg,  &t.AreaNormalFg,    &t.AreaNormalBg,
                      &t.AreaInactiveFg,  &t.AreaInactiveBg,  &t.StatsFg,
                      &t.StatsBg};
  ReadSettingsFile(door, path, [&slots](auto number, auto) {
    for (uint8_t* slot : slots) *slot = number();
  });
}

}  // namespace vanto
