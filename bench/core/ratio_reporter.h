#pragma once
// A console reporter that also remembers each benchmark's real time per iteration, so a
// benchmark program can end by printing "ratio: NAME VALUE" lines of ours against a peer.
#include <benchmark/benchmark.h>

#include <cstdio>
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
  // when the benchmark did not run.
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }
  // Prints ours / peer (below 1 means ours is faster).
  void printRatio(const char* name, const std::string& ours, const std::string& peer) const {
    auto o = times_.find(ours), p = times_.find(peer);
    if (o == times_.end() || p == times_.end() || p->second <= 0) return;
    std::printf("ratio: %s %.3f\n", name, o->second / p->second);
  }

 private:
  std::map<std::string, double> times_;
};

#define RATIO_BENCH_MAIN(...)                           \
  int main(int argc, char** argv) {                     \
    benchmark::Initialize(&argc, argv);                 \
    RatioReporter reporter;                             \
    benchmark::RunSpecifiedBenchmarks(&reporter);       \
    __VA_ARGS__;                                        \
    benchmark::Shutdown();                              \
    return 0;                                           \
  }
