// The month-log reader on real files, side by side with `wc -l` on the same
// files in the same run: the totals of a 200,000-line log, as the program
// meets them at start (the first call in a fresh process) and warm, and the
// history's reading of 120 month logs of 400 lines each, and the billing
// cycle's figure over two month logs of 100,000 lines each. bench/wc_ratio.py
// prints the ratios.
//
// This file holds the benchmarks' main: started as `benchmarks --first-call
// FOLDER`, the program times one totals call in a process of its own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "PosixFiles.h"
#include "log/Allowance.h"
#include "app/LinkhoraU.h"
#include "log/MonthLog.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"
#include "Samples.h"
#include "wc/WcBeside.h"

extern char** environ;

namespace {

// A scratch folder that is the current directory while the benchmarks run.
struct TFolder {
  std::string path;
  std::vector<std::string> historyLogs;
  TFolder() {
    char pattern[] = "/tmp/linkhora-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    if (::chdir(path.c_str()) != 0) std::abort();
    ::mkdir("history", 0755);
    ::mkdir("start", 0755);  // no logs: where a first-call child starts the program
    bench::WriteFile("Linkhora 200401.tvx", bench::MonthText(2004, 1, 200000));
    for (int i = 0; i < 120; ++i) {
      const int year = 1995 + i / 12, month = 1 + i % 12;
      const std::string name = "history/" + MonthLogName(TMonth{year, month});
      bench::WriteFile(name, bench::MonthText(year, month, 400));
      historyLogs.push_back(name);
    }
  }
  ~TFolder() {
    if (::chdir("/") == 0) std::filesystem::remove_all(path);
  }
};

TFolder& Folder() {
  static TFolder folder;
  return folder;
}

void TimeWc(benchmark::State& state, const std::vector<std::string>& files) {
  double cpuMs = 0;
  for (auto _ : state) cpuMs += bench::WcMs(files);
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

struct TProgram {
  headless::THeadlessBackend backend{37991.0 + 21.0 / 24.0};
  winapi::fakes::InstalledFakes fakes;
  bench::TPosixFiles files;
  TConnectionLog log;  // outlives the windows
  TApplication app;
  TProgram() {
    winapi::SetFiles(&files);
    ResetLinkhoraModuleState();
    fakes.modules.AddModule("rasapi32.dll");
    app.CreateForm(&FLinkhora, log);
  }
  ~TProgram() {
    winapi::SetFiles(nullptr);
    FLinkhora = nullptr;
  }
};

double Ms(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

// The child's side: the program started in a folder without logs, then one
// totals call on the folder with the big log, timed alone. Prints the real
// and CPU milliseconds and the page faults of the call.
int TimeFirstCall(const std::string& folder) {
  if (::chdir((folder + "/start").c_str()) != 0) return 2;
  TProgram program;
  if (::chdir(folder.c_str()) != 0) return 2;
  rusage usage0, usage1;
  timespec real0, real1, cpu0, cpu1;
  ::getrusage(RUSAGE_SELF, &usage0);
  ::clock_gettime(CLOCK_MONOTONIC, &real0);
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  FLinkhora->ShowMonthTotals();
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  ::clock_gettime(CLOCK_MONOTONIC, &real1);
  ::getrusage(RUSAGE_SELF, &usage1);
  if (FLinkhora->Label1->Caption() == "Minuto(s):") return 3;
  std::printf("%.4f %.4f %ld\n", Ms(real0, real1), Ms(cpu0, cpu1),
              (usage1.ru_minflt - usage0.ru_minflt) + (usage1.ru_majflt - usage0.ru_majflt));
  return 0;
}

struct TFirstCall {
  double realMs = 0, cpuMs = 0;
  long faults = 0;
};

// This program started again as a first-call child, its answer read from a pipe.
bool RunFirstCall(const std::string& folder, TFirstCall& call) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::vector<char*> argv{const_cast<char*>("benchmarks"), const_cast<char*>("--first-call"),
                          const_cast<char*>(folder.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(out.c_str(), "%lf %lf %ld", &call.realMs, &call.cpuMs, &call.faults) == 3;
}

// The totals as the program meets them at start: the first reading of a log
// in a fresh process, before the heap has grown for anything.
void BM_Totals200kLinesFirstCall(benchmark::State& state) {
  TFolder& folder = Folder();
  double cpuMs = 0, faults = 0;
  for (auto _ : state) {
    TFirstCall call;
    if (!RunFirstCall(folder.path, call)) {
      state.SkipWithError("the first-call child failed");
      break;
    }
    state.SetIterationTime(call.realMs / 1e3);
    cpuMs += call.cpuMs;
    faults += static_cast<double>(call.faults);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Totals200kLinesFirstCall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The same call again and again in one process.
void BM_Totals200kLines(benchmark::State& state) {
  Folder();
  TProgram program;
  for (auto _ : state) FLinkhora->ShowMonthTotals();
  if (FLinkhora->Label1->Caption() == "Minuto(s):") state.SkipWithError("no totals");
}
BENCHMARK(BM_Totals200kLines)->Unit(benchmark::kMillisecond);

void BM_Totals200kLinesWc(benchmark::State& state) {
  Folder();
  const std::vector<std::string> files{"Linkhora 200401.tvx"};
  TimeWc(state, files);
}
BENCHMARK(BM_Totals200kLinesWc)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the history does with a folder: every month's log read once, its
// sessions, its longest one and its days.
void BM_History120Logs(benchmark::State& state) {
  TFolder& folder = Folder();
  TProgram program;
  double sum = 0;
  if (::chdir("history") != 0) std::abort();
  for (auto _ : state) {
    for (const std::string& name : folder.historyLogs) {
      TMonth month;
      MonthOfLogName(name.substr(8), month);
      // As the history reads them: each log's row of the list of months,
      // and the selected month's sessions and days.
      const TMonthSummary row = SummarizeMonth(month);
      sum += row.Longest + row.Minutes;
      if (&name == &folder.historyLogs.front()) {
        const TMonthLog log = TMonthLog::Read(month);
        sum += log.MinutesPerDay()[0] + log.SessionCount();
      }
    }
  }
  if (::chdir("..") != 0) std::abort();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_History120Logs)->Unit(benchmark::kMillisecond);

void BM_History120LogsWc(benchmark::State& state) {
  TFolder& folder = Folder();
  TimeWc(state, folder.historyLogs);
}
BENCHMARK(BM_History120LogsWc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The history opening one month of about 100 MB (3,000,000 lines): its row
// in the list of months, and its sessions and days as the window keeps them.
const std::string& BigLog() {
  static const std::string name = [] {
    Folder();
    ::mkdir("big", 0755);
    const std::string log = "big/" + MonthLogName(TMonth{2004, 3});
    bench::WriteFile(log, bench::MonthText(2004, 3, 3000000));
    return log;
  }();
  return name;
}

void BM_History100MB(benchmark::State& state) {
  BigLog();
  TProgram program;
  double sum = 0;
  if (::chdir("big") != 0) std::abort();
  for (auto _ : state) {
    const TMonthSummary row = SummarizeMonth(TMonth{2004, 3});
    const TMonthLog log = TMonthLog::Read(TMonth{2004, 3});
    sum += row.Minutes + log.MinutesPerDay()[0] + log.SessionCount();
  }
  if (::chdir("..") != 0) std::abort();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_History100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_History100MBWc(benchmark::State& state) {
  const std::vector<std::string> files{BigLog()};
  TimeWc(state, files);
}
BENCHMARK(BM_History100MBWc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The cycle's figure as the program counts it at start, after a disconnect
// line and when the settings change: a cycle from the 15th reads the two
// month logs it spans, 100,000 lines each, in a folder of their own.
const std::vector<std::string>& CycleLogs() {
  static const std::vector<std::string> logs = [] {
    Folder();
    ::mkdir("cycle", 0755);
    std::vector<std::string> names;
    for (int month : {1, 2}) {
      names.push_back("cycle/" + MonthLogName(TMonth{2005, month}));
      bench::WriteFile(names.back(), bench::MonthText(2005, month, 100000));
    }
    return names;
  }();
  return logs;
}

void BM_Cycle2x100kLines(benchmark::State& state) {
  CycleLogs();
  if (::chdir("cycle") != 0) std::abort();
  {
    TProgram program;
    TCycleUse use;
    use.Settings = TLimitSettings{40, 15, 80};
    std::int64_t seconds = 0;
    for (auto _ : state) {
      use.Recount(EncodeDate(2005, 1, 20));
      seconds = use.Seconds(false, 0, 0);
    }
    if (seconds <= 0) state.SkipWithError("no use counted");
  }
  if (::chdir("..") != 0) std::abort();
}
BENCHMARK(BM_Cycle2x100kLines)->Unit(benchmark::kMillisecond);

void BM_Cycle2x100kLinesWc(benchmark::State& state) { TimeWc(state, CycleLogs()); }
BENCHMARK(BM_Cycle2x100kLinesWc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// In place of benchmark_main's, so that the program can be its own
// first-call child.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-call") == 0) return TimeFirstCall(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
