// The table the benchmarks add up to: each figure file registers a function
// that turns the measured runs into rows of "ours", "baseline", ratio, goal
// and the measurements that show the load really happened.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// One benchmark's result.
struct Measured {
  bool error = false;
  std::string errorMessage;
  double seconds = 0;  // per iteration: real time, or the manual time when used
  std::int64_t iterations = 0;
  std::map<std::string, double> counters;

  // A counter's value, or NaN when the benchmark did not set it.
  double Counter(const std::string& name) const;
};

// Results by benchmark name (the name it was registered under).
using Results = std::map<std::string, Measured>;

struct Row {
  std::string figure;
  std::string ours;
  std::string baseline;
  std::string ratio;
  std::string goal;
  std::string met;       // "yes", "no", or "-" where the figure has no goal
  std::string evidence;  // what shows that the load was made
};

struct Figure {
  int tableOrder;  // rows appear in ascending order
  int runOrder;    // benchmarks run in ascending order
  std::function<void()> registerBenchmarks;
  std::function<std::vector<Row>(const Results&)> rows;
};

// Registers a figure. For static initialisers: returns true.
bool RegisterFigure(Figure figure);

// Registers every figure's benchmarks with Google Benchmark, in run order.
void RegisterBenchmarks();

// Every registered figure's rows.
std::vector<Row> BuildTable(const Results& results);

// The table as Markdown, columns padded so that it reads in a terminal too.
std::string MarkdownTable(const std::vector<Row>& rows);

// ---- helpers for figures ---------------------------------------------------

// The result, or null when the benchmark did not run (filtered out).
const Measured* Find(const Results& results, const std::string& name);
// "1.23 s", "45.6 ms", "789 µs", "12.3 ns".
std::string FormatSeconds(double seconds);
// Two decimals.
std::string FormatRatio(double ratio);
// With thousands separators: 99,999,899.
std::string FormatCount(double count);
std::string Verdict(bool met);
// A row for a figure whose benchmarks did not run or failed.
Row MissingRow(const std::string& figure, const std::string& goal, const Measured* ours,
               const Measured* baseline);

}  // namespace bench
