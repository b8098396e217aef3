// What the caller's line carries for the colour changes of the door's own screens, as
// literal bytes: the first change names the whole attribute (nothing is known of the
// caller's colours yet), each later one only what changed, with a reset where
// intensity or blink goes off. Attributes are the local console's (bits 0-3
// foreground, 4-6 background, 7 blink).
#pragma once

#include <cstdint>
#include <string>

namespace vanto::testing {

inline constexpr int kColoursUnknown = -1;
inline constexpr int kSelectedAttribute = 0x4F;  // 15 on 4
inline constexpr int kNormalAttribute = 0x07;    // 7 on 0
inline constexpr int kInactiveAttribute = 0x08;  // 8 on 0

// The bytes from one attribute to the next; "<no sequence ...>" for a pair the table
// does not hold, which no test expects.
std::string CallerColours(int from, int to);

// Follows the caller's colours through a test's expected bytes.
struct CallerColourTrail {
  int told = kColoursUnknown;
  std::string To(int attribute) {
    std::string bytes = CallerColours(told, attribute);
    told = attribute;
    return bytes;
  }
};

}  // namespace vanto::testing
