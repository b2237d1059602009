// The month-log reader against `wc -l` on the same files, in one run: the
// month totals of a 200,000-line log, the history's reading of a month of
// 3,000,000 lines (about 100 MB: its row and its sessions from one pass),
// and the totals of that month (what the reader costs with nothing kept). Built in the
// x86-64 build and in the 32-bit one without SSE (the shipped program's
// code path); bench/wc_ratio.py runs both. Prints one line per figure:
// "<name> <our CPU ms> <wc CPU ms>", medians of five.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../PosixFiles.h"
#include "../Samples.h"
#include "WcBeside.h"
#include "log/MonthLog.h"
#include "log/Periods.h"

int main(int argc, char** argv) {
  char folder[] = "/tmp/linkhora-wc-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) return 2;
  bench::TPosixFiles files;
  winapi::SetFiles(&files);
  const TMonth totals{2004, 1}, history{2004, 3};
  bench::WriteMonth(totals, 200000);
  bench::WriteMonth(history, 3000000);
  volatile double sink = 0;
  const auto readHistory = [&] {
    const TMonthLog::TRows rows = TMonthLog::ReadRows({history}, history);
    const TPeriodSessions sessions = TPeriodSessions::OfLog(rows.Kept, history);
    sink = sink + rows.Summaries.at(history).Minutes + sessions.Count();
  };
  // With an argument, for a profiler: "history" reads the history twenty
  // times, anything else the totals three hundred times, and nothing more.
  if (argc > 1 && std::string(argv[1]) == "history") {
    for (int i = 0; i < 20; ++i) readHistory();
  } else if (argc > 1) {
    for (int i = 0; i < 300; ++i) sink = sink + MonthTotalMinutes(totals);
  } else {
    bench::Measure("totals", {MonthLogName(totals)}, [&] { sink = sink + MonthTotalMinutes(totals); });
    bench::Measure("history", {MonthLogName(history)}, readHistory);
    bench::Measure("totals-3M", {MonthLogName(history)}, [&] { sink = sink + MonthTotalMinutes(history); });
  }
  winapi::SetFiles(nullptr);
  if (::chdir("/") == 0) std::filesystem::remove_all(folder);
  return 0;
}
