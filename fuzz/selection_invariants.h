// The window rules of a pane, shared by the targets that build or move a selection.
#pragma once

#include <cstdint>

#include "door/catalogue.h"
#include "fuzz/fuzz_support.h"

namespace vanto::fuzz {

// Highlight s, top t, count n: 1 <= s <= n, the highlight inside the window of the
// pane's rows, and the window never past the end of the list; nothing is asked of an
// empty list.
inline void CheckPane(int s, int t, int n, uint8_t rows) {
  if (n == 0) return;
  const int r = EffectiveRows(rows);
  FUZZ_CHECK(1 <= s && s <= n);
  FUZZ_CHECK(1 <= t && t <= s && s <= t + r - 1);
  FUZZ_CHECK(n > r ? t <= n - r + 1 : t == 1);
}

}  // namespace vanto::fuzz
