// The local console as text for standard error and standard output, alike on every
// host: message lines and what stays of the final screen, as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen_model.h"

namespace vanto {

// The bytes of a message line on the message descriptor: UTF-8 and a line end.
std::string MessageText(std::string_view line);
// The screen's rows down to the last one that is not blank, trailing blanks cut, as
// UTF-8 lines: what the terminal keeps of the final screen.
std::string FinalScreenText(const ScreenModel& screen);

}  // namespace vanto
