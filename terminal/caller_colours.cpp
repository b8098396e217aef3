/*
 * Builds the SGR sequence that moves the caller's terminal from one PC text attribute to another,
 * with as few parameters as the known pen allows. PenChange either adds to the colours in force or
 * starts again from a reset. It only reads the pen, so whoever sends the sequence must record the
 * new one.
 */
#include "terminal/caller_colours.h"

#include <string_view>

#include "screen/colour_order.h"

namespace vanto {
namespace {

constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kForegroundColour = 0x07;
constexpr uint8_t kBackgroundColour = 0x70;

bool Has(uint8_t attribute, uint8_t bit) { return (attribute & bit) != 0; }

std::string ForegroundParameter(uint8_t attribute) {
  return std::to_string(30 + PcToAnsiColour(attribute));
}

std::string BackgroundParameter(uint8_t attribute) {
  return std::to_string(40 + PcToAnsiColour(static_cast<uint8_t>(attribute >> 4)));
}

void Append(std::string& parameters, std::string_view parameter) {
  if (!parameters.empty()) parameters.push_back(';');
  parameters += parameter;
}

}  // namespace

std::string PenChange(const CallerPen& pen, uint8_t attribute) {
  const uint8_t told = pen.attribute;
  if (pen.known && told == attribute) return {};
  // A bit can be switched on by itself but goes off only through the reset: 0F to 07 gives
  // ESC[0;37;40m, while 07 to 0F gives just ESC[1m.
  const bool reset = !pen.known || (Has(told, kBright) && !Has(attribute, kBright)) ||
                     (Has(told, kBlink) && !Has(attribute, kBlink));
  std::string parameters;
  if (reset) {
    // After a reset the colours are the terminal's defaults, not black and grey: both
    // are named.
    parameters = "0";
    if (Has(attribute, kBright)) Append(parameters, "1");
    if (Has(attribute, kBlink)) Append(parameters, "5");
    Append(parameters, ForegroundParameter(attribute));
    Append(parameters, BackgroundParameter(attribute));
  } else {
    // The attributes differ here and these four tests cover all eight bits, so at least one
    // parameter is added; a bare ESC[m would act as a reset.
    if (Has(attribute, kBright) && !Has(told, kBright)) Append(parameters, "1");
    if (Has(attribute, kBlink) && !Has(told, kBlink)) Append(parameters, "5");
    if ((attribute ^ told) & kForegroundColour) Append(parameters, ForegroundParameter(attribute));
    if ((attribute ^ told) & kBackgroundColour) Append(parameters, BackgroundParameter(attribute));
  }
  return "\x1B[" + parameters + "m";
}

uint8_t ColourBase(Terminal& term) {
  if (term.OutputMode == kOutputRemoteOnly) return term.caller.next.screen.attribute;
  return term.platform.VideoAttribute();
}

}  // namespace vanto
