/*
 * Turns the text of a drop file into a Door32Line, or into a sentence that says why it could not.
 * ReadDoor32Line fetches the bytes through the caller's reader and passes them to ParseDoor32Sys,
 * which takes lines off the front of one shrinking view, so the kind has to be taken before the
 * handle. Bad input comes back as an empty optional plus a reason.
 */
#include "records/door32_sys.h"

#include <charconv>
#include <utility>
#include <cstdio>

namespace vanto {

namespace {

// Counts bytes of the line, not characters shown: 24 escaped bytes come out as 96 characters.
constexpr size_t kQuotedLimit = 24;

// The next line, without its LF or CR LF; the last one may lack a line end.
std::optional<std::string_view> NextLine(std::string_view& rest) {
  // Having no bytes left differs from an empty line: "2\n" has no second line, while "2\n\n" has
  // an empty one.
  if (rest.empty()) return std::nullopt;
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  // Without a newline, end is npos, and npos + 1 wraps to 0, which would hand out the same line
  // again and again; hence the explicit empty view.
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Decimal digits alone, within 64 bits.
std::optional<uint64_t> Decimal(std::string_view text) {
  uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit, so 12a leaves stop short of end; a number past 64
  // bits sets error instead.
  if (text.empty() || stop != end || error != std::errc{}) return std::nullopt;
  return value;
}

// The line as the message shows it: printable ASCII as it is, any other byte as \xNN,
// cut short, so nothing from the file acts on the sysop's terminal.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kQuotedLimit; ++i) {
    // A plain char may be signed, and E9h would then widen to a negative int and print as
    // FFFFFFE9.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out.push_back(static_cast<char>(byte));
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (text.size() > kQuotedLimit) out += "...";
  return out + "\"";
}

Door32Reading Failure(std::string_view file_name, int line, const std::string& what) {
  return {std::nullopt, std::string(file_name) + " line " + std::to_string(line) + ": " + what};
}

}  // namespace

Door32Reading ParseDoor32Sys(std::string_view contents, std::string_view file_name) {
  constexpr const char* kKinds = "(0 local, 1 serial, 2 telnet)";
  std::string_view rest = contents;
  const std::optional<std::string_view> kind_line = NextLine(rest);
  if (!kind_line) return Failure(file_name, 1, std::string("missing, expected the line kind ") + kKinds);
  const std::optional<uint64_t> kind = Decimal(TrimBlanks(*kind_line));
  // The range test comes before the cast below, so the cast yields one of the three named kinds.
  if (!kind || *kind > 2) return Failure(file_name, 1, Quoted(*kind_line) + " is not a line kind " + kKinds);
  Door32Line line;
  line.kind = static_cast<Door32LineKind>(*kind);
  // A local call has no line: whatever stands as its handle means nothing.
  if (line.kind == Door32LineKind::Local) return {line, {}};

  const std::optional<std::string_view> handle_line = NextLine(rest);
  if (!handle_line) return Failure(file_name, 2, "missing, expected the handle number");
  const std::string_view handle_text = TrimBlanks(*handle_line);
  // Testing for digits first leaves overflow as the one way Decimal can fail below, so
  // 18446744073709551616 is reported as too large, not as a malformed number.
  if (handle_text.empty() || handle_text.find_first_not_of("0123456789") != std::string_view::npos) {
    return Failure(file_name, 2, Quoted(*handle_line) + " is not a handle number");
  }
  const std::optional<uint64_t> handle = Decimal(handle_text);
  if (!handle) return Failure(file_name, 2, Quoted(*handle_line) + " is too large for a handle");
  line.handle = *handle;
  return {line, {}};
}

std::string Door32UnreadableReason(std::string_view file_name, std::string_view cause,
                                   std::string_view current_directory) {
  return std::string(file_name) + " cannot be read: " + std::string(cause) +
         " (current directory " + std::string(current_directory) + ")";
}

std::optional<Door32Line> ReadDoor32Line(const std::string& path, const Door32HeadReader& read_head,
                                         std::string_view current_directory, std::string& reason) {
  std::string cause;
  const std::optional<std::string> contents = read_head(path, cause);
  if (!contents) {
    reason = Door32UnreadableReason(path, cause, current_directory);
    return std::nullopt;
  }
  Door32Reading reading = ParseDoor32Sys(*contents, path);
  // reason is written only on failure; after a success it still holds what the caller had in it.
  if (!reading.line) reason = std::move(reading.failure);
  return reading.line;
}

}  // namespace vanto
