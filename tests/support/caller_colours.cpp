/*
 * Looks up the bytes for one colour change in a table of literals, so a test's expectation does
 * not depend on the code that computes such sequences.
 */
#include "support/caller_colours.h"

namespace vanto::testing {
namespace {

struct Change {
  int from, to;
  const char* bytes;
};

// Rows are directional, and an unchanged attribute still has a sequence, which repeats its
// foreground: 0x07 to 0x07 gives 37.
constexpr Change kChanges[] = {
    // The panes' three pairs.
    {kColoursUnknown, 0x4F, "\x1B[0;1;37;41m"},
    {kColoursUnknown, 0x07, "\x1B[0;37;40m"},
    {kColoursUnknown, 0x08, "\x1B[0;1;30;40m"},
    {0x4F, 0x4F, "\x1B[37m"},
    {0x4F, 0x07, "\x1B[0;37;40m"},
    {0x4F, 0x08, "\x1B[30;40m"},
    {0x07, 0x4F, "\x1B[1;41m"},
    {0x07, 0x07, "\x1B[37m"},
    {0x07, 0x08, "\x1B[1;30m"},
    {0x08, 0x4F, "\x1B[37;41m"},
    {0x08, 0x07, "\x1B[0;37;40m"},
    {0x08, 0x08, "\x1B[30m"},
    // The banner's sweeps on black: fading in 15 14 6 12 4 8, out 0 8 4 12 6 14.
    {kColoursUnknown, 0x0F, "\x1B[0;1;37;40m"},
    {0x0F, 0x0E, "\x1B[33m"},
    {0x0E, 0x06, "\x1B[0;33;40m"},
    {0x06, 0x0C, "\x1B[1;31m"},
    {0x0C, 0x04, "\x1B[0;31;40m"},
    {0x04, 0x08, "\x1B[1;30m"},
    {0x08, 0x0F, "\x1B[37m"},
    {0x08, 0x00, "\x1B[0;30;40m"},
    {0x00, 0x08, "\x1B[1m"},
    {0x08, 0x04, "\x1B[0;31;40m"},
    {0x04, 0x0C, "\x1B[1m"},
    {0x0C, 0x06, "\x1B[0;33;40m"},
    {0x06, 0x0E, "\x1B[1m"},
    {0x0E, 0x00, "\x1B[0;30;40m"},
    // The first pane line after the banner, which ends in 14 on 0.
    {0x0E, 0x4F, "\x1B[37;41m"},
};

}  // namespace

std::string CallerColours(int from, int to) {
  for (const Change& change : kChanges)
    if (change.from == from && change.to == to) return change.bytes;
  // A missing pair yields readable text instead of an empty string, so a comparison fails and
  // names the pair in decimal: 0x0F to 0x4F reads "from 15 to 79".
  return "<no sequence from " + std::to_string(from) + " to " + std::to_string(to) + ">";
}

}  // namespace vanto::testing
