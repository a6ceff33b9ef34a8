/*
 * Collects figures in a registry that static initialisers fill, then walks it twice: sorted by run
 * order to register benchmarks, and sorted by table order to turn results into rows. MarkdownTable
 * then lays those rows out with padded columns. The formatting helpers give each cell its text and
 * print "-" for NaN or infinite values, so a missing counter reads as a dash. A figure appears
 * only if RegisterFigure ran before RegisterBenchmarks or BuildTable.
 */
#include "bench/support/Figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <utility>

namespace bench {
namespace {

// A function-local static, so figures registering from other files' static initialisers find it
// built, whatever order those files are initialised in.
std::vector<Figure>& Registry() {
  static std::vector<Figure> registry;
  return registry;
}

// Sorts a copy, so the registry keeps registration order; stable_sort keeps figures with equal
// order values in the order they registered. The pointer to member lets one function serve both
// runOrder and tableOrder.
std::vector<Figure> Sorted(int Figure::*order) {
  std::vector<Figure> figures = Registry();
  std::stable_sort(figures.begin(), figures.end(),
                   [order](const Figure& a, const Figure& b) { return a.*order < b.*order; });
  return figures;
}

std::string Formatted(const char* format, double value) {
  char text[64];
  // snprintf cuts off text beyond 63 characters.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Display width: every UTF-8 lead byte counts once.
std::size_t Width(const std::string& text) {
  // Continuation bytes look like 10xxxxxx, so this counts code points: "≥" is three bytes but
  // width 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

double Measured::Counter(const std::string& name) const {
  const auto found = counters.find(name);
  // The NaN passes through a figure's ratio arithmetic and then formats as "-".
  return found == counters.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

bool RegisterFigure(Figure figure) {
  Registry().push_back(std::move(figure));
  return true;
}

void RegisterBenchmarks() {
  for (const Figure& figure : Sorted(&Figure::runOrder)) figure.registerBenchmarks();
}

std::vector<Row> BuildTable(const Results& results) {
  std::vector<Row> rows;
  for (const Figure& figure : Sorted(&Figure::tableOrder)) {
    for (Row& row : figure.rows(results)) rows.push_back(std::move(row));
  }
  return rows;
}

std::string MarkdownTable(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> cells = {
      {"figure", "ours", "baseline", "ratio", "goal", "met", "the load, measured"}};
  for (const Row& row : rows) {
    cells.push_back(
        {row.figure, row.ours, row.baseline, row.ratio, row.goal, row.met, row.evidence});
  }
  // Each column is at least 3 wide; it grows to its widest cell, header included.
  std::vector<std::size_t> widths(cells.front().size(), 3);
  for (const auto& line : cells) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
  }
  std::ostringstream out;
  const auto printLine = [&](const std::vector<std::string>& line) {
    out << "|";
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Pads by display width, not byte size, so cells holding "µs" or "≥" line up; widths[i] is
      // the column's maximum, so the subtraction cannot go below zero.
      out << " " << line[i] << std::string(widths[i] - Width(line[i]), ' ') << " |";
    }
    out << "\n";
  };
  printLine(cells.front());
  out << "|";
  // The extra 2 covers the space on either side of each cell.
  for (std::size_t width : widths) out << std::string(width + 2, '-') << "|";
  out << "\n";
  for (std::size_t i = 1; i < cells.size(); ++i) printLine(cells[i]);
  return out.str();
}

const Measured* Find(const Results& results, const std::string& name) {
  const auto found = results.find(name);
  return found == results.end() ? nullptr : &found->second;
}

std::string FormatSeconds(double seconds) {
  if (!std::isfinite(seconds)) return "-";
  const double magnitude = std::fabs(seconds);
  // The unit is chosen by magnitude, so negative values scale too; 0.0456 becomes "45.6 ms".
  if (magnitude >= 1.0) return Formatted("%.3g s", seconds);
  if (magnitude >= 1e-3) return Formatted("%.3g ms", seconds * 1e3);
  if (magnitude >= 1e-6) return Formatted("%.3g µs", seconds * 1e6);
  return Formatted("%.3g ns", seconds * 1e9);
}

std::string FormatRatio(double ratio) {
  return std::isfinite(ratio) ? Formatted("%.2f", ratio) : "-";
}

std::string FormatCount(double count) {
  if (!std::isfinite(count)) return "-";
  // Rounds to the nearest whole number; for 99999899 the loop inserts at 5 and then at 2, giving
  // "99,999,899", and the sign is added back after the commas.
  const long long whole = std::llround(count);
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), ",");
  }
  return (whole < 0 ? "-" : "") + digits;
}

std::string Verdict(bool met) { return met ? "yes" : "no"; }

Row MissingRow(const std::string& figure, const std::string& goal, const Measured* ours,
               const Measured* baseline) {
  // Each side shows "not run", "failed: " with its message, or its seconds.
  const auto state = [](const Measured* measured) -> std::string {
    if (measured == nullptr) return "not run";
    if (measured->error) return "failed: " + measured->errorMessage;
    return FormatSeconds(measured->seconds);
  };
  return Row{figure, state(ours), state(baseline), "-", goal, "-", ""};
}

}  // namespace bench
