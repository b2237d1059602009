// The cost of a billing cycle against `wc -l` on the same files, in one
// run: a cycle from the 15th over two month logs of 100,000 lines each,
// every session priced (the plan and its excess, the line's hour with a
// cheap period, a charge per call, started minutes), and the same cycle's
// minutes alone, what the figure costs without a tariff. Built in the
// x86-64 build and in the 32-bit one without SSE (the shipped program's
// code path); bench/tariff_ratio.sh runs both. Prints one line per figure:
// "<name> <our CPU ms> <wc CPU ms>", medians of five.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../PosixFiles.h"
#include "log/Allowance.h"
#include "log/Tariff.h"
#include "support/fakes/InstalledFakes.h"

extern char** environ;

namespace {

void WriteMonth(TMonth m, int lines) {
  FILE* f = std::fopen(MonthLogName(m).c_str(), "wb");
  if (f == nullptr) std::abort();
  for (int i = 0; i < lines / 2; ++i) {
    const int day = 1 + i % 28, hour = (i / 28) % 23, minute = i % 60;
    std::fprintf(f, "%02d/%02d/%04d %02d:%02d:00 - Conectado\r\n", day, m.Month, m.Year, hour, minute);
    std::fprintf(f, "%02d/%02d/%04d %02d:%02d:30 - Desconectado\r\n", day, m.Month, m.Year, hour + 1, minute);
  }
  std::fclose(f);
}

double CpuMs() {
  timespec t;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// `wc -l` as a shell starts it, output thrown away: its CPU milliseconds.
double WcMs(const std::vector<std::string>& files) {
  std::vector<char*> argv{const_cast<char*>("wc"), const_cast<char*>("-l")};
  for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Measure(const char* name, const std::vector<std::string>& files, const std::function<void()>& ours) {
  std::vector<double> us, wc;
  for (int i = 0; i < 5; ++i) {
    const double t0 = CpuMs();
    ours();
    us.push_back(CpuMs() - t0);
    wc.push_back(WcMs(files));
  }
  std::printf("%s %.3f %.3f\n", name, Median(us), Median(wc));
}

}  // namespace

int main() {
  char folder[] = "/tmp/linkhora-tariff-wc-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) return 2;
  winapi::fakes::InstalledFakes fakes;  // the registry and the currency
  bench::TPosixFiles files;
  winapi::SetFiles(&files);
  const TMonth january{2005, 1}, february{2005, 2};
  WriteMonth(january, 100000);
  WriteMonth(february, 100000);
  const std::vector<std::string> logs{MonthLogName(january), MonthLogName(february)};

  TTariff tariff;
  tariff.PlanCents = 2990;
  tariff.ExcessHourCents = 250;
  tariff.HourCents = 300;
  tariff.ReducedHourCents = 120;
  tariff.ConnectionCents = 10;
  tariff.IncrementSeconds = 60;
  tariff.ReducedHours = {kAllHours,       HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6),
                         HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6) | HoursMask(14, 24)};
  const TDateTime now = EncodeDate(2005, 1, 20);
  volatile std::int64_t sink = 0;
  TCycleUse priced;
  priced.Settings = TLimitSettings{40, 15, 80};
  priced.Tariff = tariff;
  Measure("cycle-cost", logs, [&] {
    priced.Recount(now);
    sink = sink + priced.Cost(false, 0, 0)->Cents();
  });
  TCycleUse plain;
  plain.Settings = priced.Settings;
  Measure("cycle-minutes", logs, [&] {
    plain.Recount(now);
    sink = sink + plain.Seconds(false, 0, 0);
  });
  winapi::SetFiles(nullptr);
  if (::chdir("/") == 0) std::filesystem::remove_all(folder);
  return sink > 0 ? 0 : 3;
}
