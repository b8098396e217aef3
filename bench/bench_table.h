// One row per figure: what was measured, its budget, the reference measured in the
// same run and their ratio; printed as one Markdown table.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace vanto::bench {

struct TableRow {
  std::string figure;
  std::string measured;
  std::string budget;
  std::string reference;
  double ratio = NAN;  // measured / reference; NAN when it means nothing
  bool pass = false;
};

// How a run is asked for on the command line.
struct BenchOptions {
  bool quick = false;  // every benchmark once, briefly: does it still run?
  std::string only;    // empty: every figure; else one part (see Wants)
};

// Whether a run takes the figures of a part: "waiting", "answer", "drawing", "line",
// "start", "memory" or "indexer".
inline bool Wants(const BenchOptions& options, const std::string& part) {
  return options.only.empty() || options.only == part;
}

// value with the given number of decimals.
std::string Fixed(double value, int decimals);
// value with three significant digits.
std::string Significant(double value);
// A failed measurement: the figure, the reason in the measured column.
TableRow BrokenRow(const std::string& figure, const std::string& reason);
// The table; in a quick run the result column only says that each figure was taken.
std::string FormatTable(const std::vector<TableRow>& rows, bool quick);

}  // namespace vanto::bench
