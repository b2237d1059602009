// The cost of a billing cycle against `wc -l` on the same files, in one
// run: a cycle from the 15th over two month logs of 100,000 lines each,
// every session priced (the plan and its excess, the line's hour with a
// cheap period, a charge per call, started minutes), and the same cycle's
// minutes alone, what the figure costs without a tariff. Built in the
// x86-64 build and in the 32-bit one without SSE (the shipped program's
// code path); bench/tariff_ratio.sh runs both. Prints one line per figure:
// "<name> <our CPU ms> <wc CPU ms>", medians of five.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../PosixFiles.h"
#include "../Samples.h"
#include "WcBeside.h"
#include "log/Allowance.h"
#include "log/Tariff.h"
#include "support/fakes/InstalledFakes.h"

int main() {
  char folder[] = "/tmp/linkhora-tariff-wc-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) return 2;
  winapi::fakes::InstalledFakes fakes;  // the registry and the currency
  bench::TPosixFiles files;
  winapi::SetFiles(&files);
  const TMonth january{2005, 1}, february{2005, 2};
  bench::WriteMonth(january, 100000);
  bench::WriteMonth(february, 100000);
  const std::vector<std::string> logs{MonthLogName(january), MonthLogName(february)};

  const TDateTime now = EncodeDate(2005, 1, 20);
  volatile std::int64_t sink = 0;
  TCycleUse priced;
  priced.Settings = TLimitSettings{40, 15, 80};
  priced.Tariff = bench::EveryPartTariff();
  bench::Measure("cycle-cost", logs, [&] {
    priced.Recount(now);
    sink = sink + priced.Cost(false, 0, 0)->Cents();
  });
  TCycleUse plain;
  plain.Settings = priced.Settings;
  bench::Measure("cycle-minutes", logs, [&] {
    plain.Recount(now);
    sink = sink + plain.Seconds(false, 0, 0);
  });
  winapi::SetFiles(nullptr);
  if (::chdir("/") == 0) std::filesystem::remove_all(folder);
  return sink > 0 ? 0 : 3;
}
