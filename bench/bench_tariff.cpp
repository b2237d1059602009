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
#include "wc/WcBeside.h"


namespace {

// Sessions of a month, two lines each, over its days and hours: many cross
// the hour and the cheap period's bounds.
std::string TariffMonthText(int year, int month, int lines) {
  std::string log;
  log.reserve(static_cast<std::size_t>(lines) * 34);
  char line[64];
  for (int i = 0; i < lines / 2; ++i) {
    const int day = 1 + i % 28, hour = (i / 28) % 23, minute = i % 60;
    std::snprintf(line, sizeof line, "%02d/%02d/%04d %02d:%02d:00 - Conectado\r\n", day, month, year, hour, minute);
    log += line;
    std::snprintf(line, sizeof line, "%02d/%02d/%04d %02d:%02d:30 - Desconectado\r\n", day, month, year, hour + 1,
                  minute);
    log += line;
  }
  return log;
}

struct TCycleFolder {
  std::string path;
  std::vector<std::string> logs;
  TCycleFolder() {
    char pattern[] = "/tmp/linkhora-tariff-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    for (int month : {1, 2}) {
      logs.push_back(path + "/" + MonthLogName(TMonth{2005, month}));
      FILE* f = std::fopen(logs.back().c_str(), "wb");
      if (f == nullptr) std::abort();
      const std::string text = TariffMonthText(2005, month, 100000);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  ~TCycleFolder() { std::filesystem::remove_all(path); }
};

TCycleFolder& Folder() {
  static TCycleFolder folder;
  return folder;
}

// Every part of the tariff at work: the plan and its excess, the line's
// hour with a cheap period, a charge per call, started minutes.
TTariff EveryPart() {
  TTariff t;
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.HourCents = 300;
  t.ReducedHourCents = 120;
  t.ConnectionCents = 10;
  t.IncrementSeconds = 60;
  t.ReducedHours = {kAllHours,       HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6),
                    HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6) | HoursMask(14, 24)};
  return t;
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
    use.Tariff = EveryPart();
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
