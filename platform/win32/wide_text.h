// Text at the Win32 calls: DOS paths are CP437 bytes, the W functions take UTF-16, and
// the system's own words (FormatMessageW) go to messages as UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vanto {

std::wstring Cp437ToWide(std::string_view bytes);
// A character with no CP437 byte becomes '?'.
std::string WideToCp437(std::wstring_view text);
std::string WideToUtf8(std::wstring_view text);
// The system's text for a Win32 error code, one line, as UTF-8.
std::string SystemErrorText(DWORD error);

}  // namespace vanto
