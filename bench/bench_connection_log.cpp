// Cost of the month totals on logs of growing size and of one poll in each
// state of the session.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/LinkhoraU.h"
#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

namespace {

int connections = 0;

std::uint32_t RASAPI Enum(TRasConnA* conns, std::uint32_t*, std::uint32_t* count) {
  for (int i = 0; i < connections; ++i) {
    std::memset(&conns[i], 0, sizeof(TRasConnA));
    conns[i].hrasconn = i + 1;
  }
  *count = static_cast<std::uint32_t>(connections);
  return 0;
}
std::uint32_t RASAPI Status(std::int32_t, TRasConnStatusA* status) {
  status->rasconnstate = RASCS_Connected;
  return 0;
}
std::uint32_t RASAPI ErrorString(std::uint32_t, char* buffer, std::uint32_t) {
  buffer[0] = 0;
  return 0;
}

struct Program {
  headless::THeadlessBackend backend{37991.0 + 21.0 / 24.0};
  winapi::fakes::InstalledFakes fakes;
  TConnectionLog log;  // outlives the windows
  TApplication app;
  Program() {
    ResetDialUpModuleState();
    ResetLinkhoraModuleState();
    fakes.modules.AddModule("rasapi32.dll")
        .Export("RasEnumConnectionsA", &Enum)
        .Export("RasGetConnectStatusA", &Status)
        .Export("RasGetErrorStringA", &ErrorString);
    app.CreateForm(&FLinkhora, log);
  }
  ~Program() { FLinkhora = nullptr; }
};

std::string MonthLog(std::int64_t lines) {
  std::string log;
  log.reserve(static_cast<std::size_t>(lines) * 36);
  for (std::int64_t i = 0; i < lines / 2; ++i) {
    log += "05/01/2004 10:00:00 - Conectado\r\n";
    log += "05/01/2004 10:30:00 - Desconectado\r\n";
  }
  return log;
}

void BM_ShowMonthTotals(benchmark::State& state) {
  Program program;
  program.fakes.files.SetFile("Linkhora 200401.tvx", MonthLog(state.range(0)));
  for (auto _ : state) FLinkhora->ShowMonthTotals();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShowMonthTotals)->Arg(2)->Arg(2000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// One poll: 0 = nothing listed, 1 = opening, 2 = open (heartbeat), 3 = closing.
void BM_Poll(benchmark::State& state) {
  Program program;
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // The state the measured poll starts from, made by a poll of its own.
    connections = kind >= 2 ? 1 : 0;
    if (kind != 0) FLinkhora->Timer1Timer(nullptr);
    connections = kind == 1 || kind == 2 ? 1 : 0;
    state.ResumeTiming();
    FLinkhora->Timer1Timer(nullptr);
  }
}
BENCHMARK(BM_Poll)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
