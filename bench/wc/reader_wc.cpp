// The month-log reader against `wc -l` on the same files, in one run: the
// month totals of a 200,000-line log, the history's reading of a month of
// 3,000,000 lines (about 100 MB: its row and its sessions from one pass),
// and the totals of that month (what the reader costs with nothing kept). Built in the
// x86-64 build and in the 32-bit one without SSE (the shipped program's
// code path); bench/wc_ratio.py runs both. Prints one line per figure:
// "<name> <our CPU ms> <wc CPU ms>", medians of five.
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
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../PosixFiles.h"
#include "log/MonthLog.h"
#include "log/Periods.h"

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
double WcMs(const std::string& file) {
  std::vector<char*> argv{const_cast<char*>("wc"), const_cast<char*>("-l"), const_cast<char*>(file.c_str()), nullptr};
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

void Measure(const char* name, TMonth month, const std::function<void()>& ours) {
  std::vector<double> us, wc;
  for (int i = 0; i < 5; ++i) {
    const double t0 = CpuMs();
    ours();
    us.push_back(CpuMs() - t0);
    wc.push_back(WcMs(MonthLogName(month)));
  }
  std::printf("%s %.3f %.3f\n", name, Median(us), Median(wc));
}

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/linkhora-wc-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) return 2;
  bench::TPosixFiles files;
  winapi::SetFiles(&files);
  const TMonth totals{2004, 1}, history{2004, 3};
  WriteMonth(totals, 200000);
  WriteMonth(history, 3000000);
  volatile double sink = 0;
  const auto readHistory = [&] {
    const TMonthLog::TRows rows = TMonthLog::ReadRows({history}, history);
    const TPeriodSessions sessions = TPeriodSessions::OfLog(rows.Kept, history);
    sink = sink + rows.Summaries.at(history).Minutes + sessions.Count();
  };
  // With an argument, for a profiler: "history" reads the history twenty
  // times, anything else the totals a hundred times, before the figures.
  if (argc > 1 && std::string(argv[1]) == "history") {
    for (int i = 0; i < 20; ++i) readHistory();
  } else {
    if (argc > 1)
      for (int i = 0; i < 100; ++i) sink = sink + MonthTotalMinutes(totals);
    Measure("totals", totals, [&] { sink = sink + MonthTotalMinutes(totals); });
    Measure("history", history, readHistory);
    Measure("totals-3M", history, [&] { sink = sink + MonthTotalMinutes(history); });
  }
  winapi::SetFiles(nullptr);
  if (::chdir("/") == 0) std::filesystem::remove_all(folder);
  return 0;
}
