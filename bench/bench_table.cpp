/*
 * Turns measured figures into text. FormatTable first collects the header and each row as six
 * cells, then takes the widest cell of each column, and last emits the padded lines, so the widths
 * must be complete before any output.
 */
#include "bench/bench_table.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vanto::bench {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Significant(double value) {
  char text[64];
  // Three digits wherever the point falls: 0.012345 gives 0.0123, and 12345 gives 1.23e+04.
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

TableRow BrokenRow(const std::string& figure, const std::string& reason) {
  TableRow row;
  row.figure = figure;
  // FormatTable and the bench's exit status recognise a failure by this prefix, so it must stay
  // the same there.
  row.measured = "not measured: " + reason;
  row.budget = "-";
  row.reference = "-";
  row.pass = false;
  return row;
}

std::string FormatTable(const std::vector<TableRow>& rows, bool quick) {
  using Cells = std::array<std::string, 6>;
  std::vector<Cells> lines;
  lines.push_back({"figure", "measured", "budget", "reference, same run", "ratio", "result"});
  for (const TableRow& row : rows) {
    const bool measured = row.measured.rfind("not measured", 0) != 0;
    std::string result = quick ? (measured ? "ran" : "FAIL") : (row.pass ? "pass" : "FAIL");
    lines.push_back({row.figure, row.measured, row.budget, row.reference,
                     std::isnan(row.ratio) ? "-" : Significant(row.ratio), result});
  }
  std::array<size_t, 6> width{};
  for (const Cells& cells : lines)
    for (size_t c = 0; c < cells.size(); ++c) width[c] = std::max(width[c], cells[c].size());

  std::string table;
  auto emit = [&table, &width](const Cells& cells) {
    table += "|";
    for (size_t c = 0; c < cells.size(); ++c) {
      table += " " + cells[c] + std::string(width[c] - cells[c].size(), ' ') + " |";
    }
    table += "\n";
  };
  emit(lines.front());
  table += "|";
  // The two extra dashes cover the spaces around a cell: a column 6 wide gets 8.
  for (size_t w : width) table += std::string(w + 2, '-') + "|";
  table += "\n";
  for (size_t i = 1; i < lines.size(); ++i) emit(lines[i]);
  return table;
}

}  // namespace vanto::bench
