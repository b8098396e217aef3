#include "platform/win32/wide_text.h"

#include "platform/win32/host_error_text.h"
#include "screen/cp437.h"

namespace vanto {
namespace {

// UTF-16 read as code points; a lone surrogate stands for itself.
template <typename Each>
void ForEachCodePoint(std::wstring_view text, Each each) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<char32_t>(text[i]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    each(unit);
  }
}

}  // namespace

std::wstring Cp437ToWide(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char byte : bytes) {
    const uint8_t value = static_cast<uint8_t>(byte);
    // Below 0x80 a path byte is itself: 0x00 stays NUL, never the PC's blank glyph.
    wide.push_back(static_cast<wchar_t>(value < 0x80 ? value : Cp437ToUnicode(value)));
  }
  return wide;
}

std::string WideToCp437(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  ForEachCodePoint(text, [&bytes](char32_t character) {
    const std::optional<uint8_t> byte = UnicodeToCp437(character);
    bytes.push_back(static_cast<char>(byte ? *byte : '?'));
  });
  return bytes;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  ForEachCodePoint(text, [&utf8](char32_t character) { AppendUtf8(utf8, character); });
  return utf8;
}

std::string SystemErrorText(DWORD error) {
  // Winsock's numbers in the same words on every Windows, wine's included.
  if (std::string winsock = WinsockErrorText(error); !winsock.empty()) return winsock;
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  if (buffer != nullptr) LocalFree(buffer);
  // The system ends its text with ".\r\n"; a message line has neither.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  if (!text.empty() && text.back() == L'.') text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(error);
  return WideToUtf8(text);
}

}  // namespace vanto
