// The cycle's cost as the program counts it at start, after a disconnect
// line and when the settings change: a cycle from the 15th over the two
// month logs it spans, 100,000 lines each, every session priced (split on
// the hour of a cheap period, against the allowance), side by side with
// `wc -l` on the same files in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PosixFiles.h"
#include "log/Allowance.h"
#include "log/Tariff.h"
#include "support/fakes/InstalledFakes.h"
#include "support/headless/Headless.h"
#include "Samples.h"
#include "wc/WcBeside.h"


namespace {

struct TCycleFolder {
  std::string path;
  std::vector<std::string> logs;
  TCycleFolder() {
    char pattern[] = "/tmp/linkhora-tariff-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    for (int month : {1, 2}) {
      logs.push_back(path + "/" + MonthLogName(TMonth{2005, month}));
      bench::WriteFile(logs.back(), bench::MonthText(2005, month, 100000));
    }
  }
  ~TCycleFolder() { std::filesystem::remove_all(path); }
};

TCycleFolder& Folder() {
  static TCycleFolder folder;
  return folder;
}

void BM_CycleCost2x100kLines(benchmark::State& state) {
  TCycleFolder& folder = Folder();
  const std::string back = std::filesystem::current_path().string();
  if (::chdir(folder.path.c_str()) != 0) std::abort();
  {
    headless::THeadlessBackend backend{EncodeDate(2005, 1, 20)};
    winapi::fakes::InstalledFakes fakes;
    bench::TPosixFiles files;
    winapi::SetFiles(&files);
    TCycleUse use;
    use.Settings = TLimitSettings{40, 15, 80};
    use.Tariff = bench::EveryPartTariff();
    std::int64_t cents = 0;
    for (auto _ : state) {
      use.Recount(EncodeDate(2005, 1, 20));
      cents = use.Cost(false, 0, 0)->Cents();
    }
    winapi::SetFiles(nullptr);
    if (cents <= 2990) state.SkipWithError("nothing priced");
    state.counters["cents"] = static_cast<double>(cents);
  }
  if (::chdir(back.c_str()) != 0) std::abort();
}
BENCHMARK(BM_CycleCost2x100kLines)->Unit(benchmark::kMillisecond);

// `wc -l` on the same two files, started as a shell starts it; its CPU
// time, its start included, as "cpu_ms".
void BM_CycleCost2x100kLinesWc(benchmark::State& state) {
  const std::vector<std::string>& logs = Folder().logs;
  double cpuMs = 0;
  for (auto _ : state) cpuMs += bench::WcMs(logs);
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CycleCost2x100kLinesWc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
