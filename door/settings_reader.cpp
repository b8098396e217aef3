#include "door/door_files.h"
#include "door/settings_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "files/dos_file.h"

namespace vanto {

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kCr = '\r';
constexpr int kLf = '\n';
constexpr size_t kMaxText = 255;
constexpr int64_t kIntegerCap = int64_t{1} << 40;  // far beyond any range checked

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

// Streams a DOS file through the platform in blocks, within kSettingsFileLimit: a file
// that goes on past it while values are still wanted is fatal error 100.
struct DosByteStream {
  LimitedFileRead file;
  std::string past_limit_detail;  // standard error's line for that error
  std::array<uint8_t, 512> buffer{};
  uint32_t length = 0;
  uint32_t position = 0;
  bool at_end = false;

  int Read() {
    if (position == length) {
      if (at_end) return -1;
      length = file.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
      position = 0;
      if (length == 0) {
        at_end = true;
        if (file.GoesOnPastLimit()) {
          file.platform.DosClose(file.handle);
          FatalFileError(file.platform, file.style, dos::kReadError, file.path, past_limit_detail);
        }
        return -1;
      }
    }
    return buffer[position++];
  }
};

std::string FileName(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

// The line on standard error that says where a settings file holds a bad number.
std::string BadNumberLine(const FileErrorStyle& style, const std::string& path,
                          const ScannedNumber& scanned) {
  return std::string(style.program) + ": " + FileName(path) + " line " +
         std::to_string(scanned.line) + ": \"" + scanned.line_text +
         "\": the first word is not a number from 0 to 255";
}

// Why a settings file is fatal error 100: it does not end where any settings file would.
std::string PastLimitLine(const FileErrorStyle& style, const std::string& path, size_t values) {
  return std::string(style.program) + ": " + FileName(path) + ": its " + std::to_string(values) +
         " values do not end within " + std::to_string(kSettingsFileLimit) +
         " bytes, and a settings file is a few hundred: is it a device, a pipe or another file?";
}

// For a VANTO.CFG that ends before its last value: what the door reads, and what it has.
std::string ShortFileLine(const FileErrorStyle& style, const std::string& path, uint32_t lines,
                          size_t values, size_t first_missing) {
  std::string line = std::string(style.program) + ": " + FileName(path) + " has " +
                     std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                     " and the door reads " + std::to_string(values) + ": ";
  if (first_missing == values) {
    line += "value " + std::to_string(values) + " is missing, so it is 0";
  } else {
    line += "values " + std::to_string(first_missing) + " to " + std::to_string(values) +
            " are missing, so the numbers among them are 0 and the texts empty";
  }
  // Each value takes at least a line; more lines than values found means skipped ones.
  if (lines + 1 > first_missing) line += " (a number skips the empty lines before it)";
  return line;
}

// Reads the values that fill asks for, by number() and text(); values is how many it
// asks for, and a file that ends before the last is reported when report_short is set.
template <typename Fill>
void ReadSettingsFile(DoorContext& door, const std::string& path, const FileErrorStyle& style,
                      size_t values, bool report_short, Fill fill) {
  Platform& platform = door.platform;
  DosHandle handle = OpenOrDie(platform, style, path, OpenMode::ReadOnly);
  DosByteStream stream{LimitedFileRead{platform, style, handle, path, kSettingsFileLimit},
                       PastLimitLine(style, path, values)};
  SettingsScanner scanner{[&stream] { return stream.Read(); }};
  size_t taken = 0;
  size_t first_missing = 0;  // the first value the file ended before; 0: none
  auto count = [&](bool missing) {
    ++taken;
    if (missing && first_missing == 0) first_missing = taken;
  };
  auto number = [&]() -> uint8_t {
    ScannedNumber scanned = ScanNumber(scanner);
    if (!scanned.value) {
      platform.DosClose(handle);
      FatalFileError(platform, style, dos::kMalformedNumber, path,
                     BadNumberLine(style, path, scanned));
    }
    count(scanned.missing);
    return *scanned.value;
  };
  auto text = [&] {
    count(scanner.Peek() < 0);
    return ScanText(scanner);
  };
  fill(number, text);
  CloseOrDie(platform, style, handle, path);
  if (report_short && first_missing != 0) {
    platform.DosWriteStandardError(
        ShortFileLine(style, path, scanner.LinesTaken(), values, first_missing));
  }
}

// Keeps the first bytes of a line for a report, and one more to tell that it was cut.
void KeepShown(std::string& shown, int c) {
  if (shown.size() <= kShownLineText) shown.push_back(static_cast<char>(c));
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
  if (c < 0) return c;
  peeked = -2;
  if (c == kCr || (c == kLf && !after_cr)) ++line;
  after_cr = c == kCr;
  mid_line = c != kCr && c != kLf;
  return c;
}

void IntegerWord::Feed(char c) {
  const int digit = HexValue(c);
  switch (stage) {
    case Stage::Start:
      if (c == '+' || c == '-') {
        negative = c == '-';
        stage = Stage::Signed;
        return;
      }
      [[fallthrough]];
    case Stage::Signed:
      if (c == '$') {
        base = 16;
        stage = Stage::Dollar;
        return;
      }
      [[fallthrough]];
    case Stage::Dollar:
    case Stage::Digits:
      if (digit < 0 || digit >= base) break;
      magnitude = std::min(magnitude * base + digit, kIntegerCap);
      stage = Stage::Digits;
      return;
    case Stage::Malformed:
      return;
  }
  stage = Stage::Malformed;
}

std::optional<int64_t> IntegerWord::Value() const {
  if (stage != Stage::Digits) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

std::optional<int64_t> ParseInteger(std::string_view word) {
  IntegerWord integer;
  for (char c : word) integer.Feed(c);
  return integer.Value();
}

ScannedNumber ScanNumber(SettingsScanner& s) {
  ScannedNumber scanned;
  std::string shown;  // the word's line from its start
  while (s.Peek() >= 0 && s.Peek() <= 0x20) {
    int c = s.Next();
    if (c == kCr || c == kLf) shown.clear();
    else KeepShown(shown, c);
  }
  if (s.Peek() < 0) {
    scanned.value = 0;
    scanned.missing = true;
    return scanned;
  }
  const uint32_t line = s.line;
  IntegerWord word;
  while (s.Peek() > 0x20) {
    int c = s.Next();
    word.Feed(static_cast<char>(c));
    KeepShown(shown, c);
  }
  for (int c = s.Peek(); c >= 0 && c != kCr && c != kLf; c = s.Peek()) KeepShown(shown, s.Next());
  SkipLine(s);
  std::optional<int64_t> value = word.Value();
  if (value && *value >= 0 && *value <= 255) {
    scanned.value = static_cast<uint8_t>(*value);
    return scanned;
  }
  scanned.line = line;
  if (shown.size() > kShownLineText) {
    shown.resize(kShownLineText);
    shown += "...";
  }
  scanned.line_text = std::move(shown);
  return scanned;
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

void ReadDoorSettings(DoorContext& door, const FileErrorStyle& style) {
  DoorSettings& d = door.settings;
  constexpr size_t kValues = 14;
  constexpr bool kReportShort = true;
  const std::string path = door.paths.HomeDirectory + "VANTO.CFG";
  ReadSettingsFile(door, path, style, kValues, kReportShort, [&d](auto number, auto text) {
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

void ReadColourTable(DoorContext& door, const FileErrorStyle& style) {
  std::string path = door.paths.HomeDirectory + "VANTO.COL";
  if (!DoorFileUsable(door, path, "the default colours")) return;
  ColourTable& t = door.colours;
  // VANTO.COL line n replaces slot n.
  ColourPair* pairs[] = {&t.description,     &t.groups.selected, &t.groups.normal,
                         &t.groups.inactive, &t.areas.selected,  &t.areas.normal,
                         &t.areas.inactive,  &t.stats};
  uint8_t* slots[2 * std::size(pairs)];
  for (size_t i = 0; i < std::size(pairs); ++i) {
    slots[2 * i] = &pairs[i]->fg;
    slots[2 * i + 1] = &pairs[i]->bg;
  }
  constexpr bool kReportShort = false;  // a short file makes its missing slots black, silently
  ReadSettingsFile(door, path, style, std::size(slots), kReportShort,
                   [&slots](auto number, auto) {
                     for (uint8_t* slot : slots) *slot = number();
                   });
}

}  // namespace vanto
