#pragma once
// What every benchmark program shares: a console reporter that remembers each benchmark's real
// time per iteration, the "ratio: NAME VALUE" lines printed from those times at the end, and
// the main() that runs the benchmarks and then prints them. Header only: the benchmark glob
// makes one program of every .cpp under bench/.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Real time per iteration in the benchmark's unit (nanoseconds unless it sets another); 0
  // when the benchmark did not run. The name is the registered one: a run named
  // "Name/min_time:0.500" is found as "Name" too.
  double time(const std::string& name) const {
    auto it = times_.find(name);
    if (it != times_.end()) return it->second;
    for (const auto& [run, t] : times_)
      if (run.size() > name.size() && run.compare(0, name.size(), name) == 0 && run[name.size()] == '/') return t;
    return 0.0;
  }
  // Prints ours / peer in time (below 1 means ours is faster); nothing when either is missing.
  void printRatio(const char* name, const std::string& ours, const std::string& peer) const {
    const double o = time(ours), p = time(peer);
    if (o <= 0 || p <= 0) return;
    printValue(name, o / p);
  }
  // Prints peer / ours in time, i.e. our throughput over the peer's (1.0: as fast as the
  // peer, above 1 faster); 0 when ours did not run.
  void printThroughputRatio(const char* name, const std::string& ours, const std::string& peer) const {
    const double o = time(ours);
    printValue(name, o > 0 ? time(peer) / o : 0.0);
  }
  static void printValue(const char* name, double value, int decimals = 3) {
    std::printf("ratio: %s %.*f\n", name, decimals, value);
  }

 private:
  std::map<std::string, double> times_;
};

// With RAVVIK_BENCH_QUICK set (to anything but 0) every benchmark runs once, briefly: a check that
// each still runs and prints its ratios, not a measurement.
inline bool ratio_quick() {
  const char* q = std::getenv("RAVVIK_BENCH_QUICK");
  return q && *q && std::strcmp(q, "0") != 0;
}
// A benchmark's own minimum time, cut short in a quick run.
inline double ratio_min_time(double seconds) { return ratio_quick() ? 0.001 : seconds; }
// A benchmark's own iteration count, one in a quick run.
inline benchmark::IterationCount ratio_iterations(benchmark::IterationCount n) { return ratio_quick() ? 1 : n; }

// The command line with the quick run's settings put first (a later flag still wins).
inline std::vector<char*> ratio_arguments(int argc, char** argv) {
  static char minTime[] = "--benchmark_min_time=0.001";
  static char repetitions[] = "--benchmark_repetitions=1";
  static char plain[] = "--benchmark_color=false";
  std::vector<char*> out(argv, argv + argc);
  if (ratio_quick()) out.insert(out.begin() + (argc > 0 ? 1 : 0), {minTime, repetitions, plain});
  out.push_back(nullptr);
  return out;
}

// main() for a benchmark program: runs the benchmarks the command line selects, then the
// statements given (which see `reporter`) to print the ratios.
#define RATIO_BENCH_MAIN(...)                                    \
  int main(int argc, char** argv) {                              \
    std::vector<char*> ratioArgs = ratio_arguments(argc, argv);  \
    int ratioArgc = int(ratioArgs.size()) - 1;                   \
    benchmark::Initialize(&ratioArgc, ratioArgs.data());         \
    RatioReporter reporter;                                      \
    benchmark::RunSpecifiedBenchmarks(&reporter);                \
    __VA_ARGS__;                                                 \
    benchmark::Shutdown();                                       \
    return 0;                                                    \
  }
