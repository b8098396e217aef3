// Numbers as the door's fields show them.
#include <gtest/gtest.h>

#include <cstdint>

#include "door/text_fields.h"

namespace vanto {
namespace {

TEST(FormatNumber, DecimalWithoutPadding) {
  const struct {
    int16_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {255, "255"}, {-1, "-1"}, {32767, "32767"},
               {-32768, "-32768"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatNumber(c.value, 0), c.text);
  }
}

}  // namespace
}  // namespace vanto
