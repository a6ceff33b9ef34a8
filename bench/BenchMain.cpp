// Runs the benchmarks, then prints the table of figures and ratios and, with
// --results=FILE, writes it there as Markdown with the machine it came from.
// Every other argument is Google Benchmark's (--benchmark_filter,
// --benchmark_out, ...).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "bench/support/Machine.h"
#include "bench/support/ModuleHost.h"

namespace {

// Prints as the console reporter does and keeps every run for the table.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Skips aggregate rows and keeps only per-iteration runs, keyed by function name, so a repeat of
  // the same name overwrites the earlier fields; the console reporter still prints every run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      bench::Measured& measured = results_[run.run_name.function_name];
      measured.error = run.error_occurred;
      measured.errorMessage = run.error_message;
      measured.iterations = run.iterations;
      // Real seconds per iteration, for example 2.4 s over 8 iterations gives 0.3 s; zero
      // iterations gives 0 instead of dividing by zero.
      measured.seconds =
          run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : 0;
      for (const auto& [name, counter] : run.counters) measured.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const bench::Results& results() const { return results_; }

 private:
  bench::Results results_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string resultsPath;
  std::vector<char*> arguments;
  // Strips "--results=" before Google Benchmark sees the arguments, which would otherwise report
  // it as unrecognized; argv[0] is always kept, and the last repeated flag wins.
  for (int i = 0; i < argc; ++i) {
    constexpr const char* kResults = "--results=";
    if (i > 0 && std::strncmp(argv[i], kResults, std::strlen(kResults)) == 0) {
      resultsPath = argv[i] + std::strlen(kResults);
    } else {
      arguments.push_back(argv[i]);
    }
  }
  // Initialize removes the flags it consumes and lowers count; anything left over makes the
  // program exit with status 1.
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  bench::RegisterBenchmarks();
  // Sampled before any benchmark runs, so it describes the machine's load as the runs began.
  const std::string loadAtStart = bench::LoadAverage();
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::ReleaseSharedHost();

  const std::string table = bench::MarkdownTable(bench::BuildTable(reporter.results()));
  std::cout << "\n" << table;
  if (!resultsPath.empty()) {
    std::ofstream out(resultsPath);
    out << "Written by `./bench.sh`.\n\n"
        << table << "\nMeasured on:\n\n"
        << bench::MachineDescription() << "- load average (1 minute) at the start: " << loadAtStart
        << "\n";
    // Checked after all the writes, so a file that failed to open or write ends with status 1.
    if (!out) {
      std::cerr << "cannot write " << resultsPath << "\n";
      return 1;
    }
    std::cout << "\nwritten to " << resultsPath << "\n";
  }
  return 0;
}
