#pragma once
// What every benchmark program shares: a console reporter that remembers each benchmark's real
// time per iteration, the "ratio: NAME VALUE" lines printed from those times at the end, and
// the main() that runs the benchmarks and then prints them. Header only: the benchmark glob
// makes one program of every .cpp under bench/.
//
// The program runs its benchmarks in rounds (RAVVIK_BENCH_ROUNDS, 5 unless set; 1 in a quick
// run), each round every benchmark once in order, so ours and the peer's are timed in
// alternation. A ratio is the median of the rounds' own ratios, printed with its spread (the
// lowest and highest round) on a "spread:" line; a time is the median of the rounds' times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  // Real time per iteration in the benchmark's unit (nanoseconds unless it sets another), the
  // median over the rounds; 0 when the benchmark did not run. The name is the registered one: a
  // run named "Name/min_time:0.500" is found as "Name" too.
  double time(const std::string& name) const {
    const std::vector<double>* t = rounds(name);
    return t ? median(*t) : 0.0;
  }
  // Prints ours / peer in time (below 1 means ours is faster); nothing when either is missing.
  void printRatio(const char* name, const std::string& ours, const std::string& peer) const {
    printPaired(name, ours, peer, false);
  }
  // Prints peer / ours in time, i.e. our throughput over the peer's (1.0: as fast as the
  // peer, above 1 faster); 0 when ours did not run.
  void printThroughputRatio(const char* name, const std::string& ours, const std::string& peer) const {
    if (time(ours) <= 0) {
      printValue(name, 0.0);
      return;
    }
    printPaired(name, ours, peer, true);
  }
  static void printValue(const char* name, double value, int decimals = 3) {
    std::printf("ratio: %s %.*f\n", name, decimals, value);
  }

 private:
  const std::vector<double>* rounds(const std::string& name) const {
    auto it = times_.find(name);
    if (it != times_.end()) return &it->second;
    for (const auto& [run, t] : times_)
      if (run.size() > name.size() && run.compare(0, name.size(), name) == 0 && run[name.size()] == '/') return &t;
    return nullptr;
  }
  static double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  // The median of the rounds' own ratios (ours / peer, or peer / ours for a throughput), with
  // the lowest and highest of them on a "spread:" line when there is more than one round.
  void printPaired(const char* name, const std::string& ours, const std::string& peer, bool throughput) const {
    const std::vector<double>* o = rounds(ours);
    const std::vector<double>* p = rounds(peer);
    if (!o || !p) return;
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(o->size(), p->size()); ++i) {
      const double a = (*o)[i], b = (*p)[i];
      if (a > 0 && b > 0) ratios.push_back(throughput ? b / a : a / b);
    }
    if (ratios.empty()) return;
    printValue(name, median(ratios));
    if (ratios.size() > 1) {
      const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
      std::printf("spread: %s %.3f..%.3f over %zu rounds\n", name, *lo, *hi, ratios.size());
    }
  }

  std::map<std::string, std::vector<double>> times_;
};

// The ratios of ours over the peer's time, pair by pair, for a benchmark that times the two in
// alternation itself (one of ours, then one of the peer's, the same number of each): printed as
// their median on a "ratio:" line, with the middle half of them on a "spread:" line.
class PairRatios {
 public:
  void add(double ours, double peer) {
    if (ours > 0 && peer > 0) ratios_.push_back(ours / peer);
  }
  size_t count() const { return ratios_.size(); }
  void print(const char* name) const {
    if (ratios_.empty()) {
      RatioReporter::printValue(name, 0.0);
      return;
    }
    std::vector<double> r = ratios_;
    std::sort(r.begin(), r.end());
    RatioReporter::printValue(name, r[r.size() / 2]);
    std::printf("spread: %s %.3f..%.3f over %zu pairs (the middle half)\n", name, r[r.size() / 4], r[r.size() * 3 / 4],
                r.size());
  }

 private:
  std::vector<double> ratios_;
};

// With RAVVIK_BENCH_QUICK set (to anything but 0) every benchmark runs once, briefly: a check that
// each still runs and prints its ratios, not a measurement.
inline bool ratio_quick() {
  const char* q = std::getenv("RAVVIK_BENCH_QUICK");
  return q && *q && std::strcmp(q, "0") != 0;
}
// A program whose benchmarks cannot run again after one another (one leaves state the other
// does not know) sets this to 1 at start-up; 0 leaves the choice to RAVVIK_BENCH_ROUNDS.
inline int& ratio_rounds_fixed() {
  static int n = 0;
  return n;
}
// How many rounds the program runs its benchmarks in.
inline int ratio_rounds() {
  if (ratio_quick()) return 1;
  if (ratio_rounds_fixed() > 0) return ratio_rounds_fixed();
  const char* r = std::getenv("RAVVIK_BENCH_ROUNDS");
  const int n = r && *r ? std::atoi(r) : 5;
  return n < 1 ? 1 : n > 100 ? 100 : n;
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
    for (int round = 0; round < ratio_rounds(); ++round)         \
      benchmark::RunSpecifiedBenchmarks(&reporter);              \
    __VA_ARGS__;                                                 \
    benchmark::Shutdown();                                       \
    return 0;                                                    \
  }
