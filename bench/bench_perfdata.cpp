// Cost of one NT statistics read (the transfer-rate window does one every
// second) on an answer the size a busy machine gives: the RAS port object
// with its instances, the RAS totals, and two unrelated objects with many
// instances that the walk has to step through.
#include <benchmark/benchmark.h>

#include <string>

#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"
#include "support/fakes/PerfDataBuilder.h"

namespace {

using winapi::fakes::CounterValues;
using winapi::fakes::PerfDataBuilder;
using winapi::fakes::PerfObject;

std::u16string Name(const char16_t* prefix, int n) {
  std::u16string name(prefix);
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// An object of `counters` 4-byte counters; the first two are the byte
// counters when `ras` is set.
PerfObject& AddObject(PerfDataBuilder& b, std::uint32_t title, int counters, bool ras) {
  PerfObject& o = b.AddObject(title);
  for (int c = 0; c < counters; ++c) {
    const std::uint32_t index = ras && c == 0 ? 872 : ras && c == 1 ? 874 : 1000 + 2 * static_cast<std::uint32_t>(c);
    o.AddCounter(index, 8 + 4 * static_cast<std::uint32_t>(c));
  }
  return o;
}

CounterValues Values(int counters, int seed) {
  CounterValues v;
  for (int c = 0; c < counters; ++c) v.push_back(static_cast<std::uint64_t>(seed * 131 + c));
  return v;
}

std::vector<std::uint8_t> BusyAnswer(int instances) {
  PerfDataBuilder b;
  b.SetSystemName(u"WORKSTATION");
  PerfObject& ports = AddObject(b, 906, 16, true);
  for (int i = 0; i < instances; ++i) ports.AddInstance(Name(u"COM", i + 1), Values(16, i));
  AddObject(b, 908, 16, true).SetNoInstances(Values(16, 7));
  PerfObject& processes = AddObject(b, 230, 24, false);
  for (int i = 0; i < instances; ++i) processes.AddInstance(Name(u"process", i), Values(24, i));
  PerfObject& threads = AddObject(b, 232, 12, false);
  for (int i = 0; i < 2 * instances; ++i) threads.AddInstance(Name(u"thread", i), Values(12, i), 230, 0, i);
  return b.Build();
}

struct Program {
  headless::THeadlessBackend backend;
  winapi::fakes::InstalledFakes fakes;
  TApplication app;
  TDialUp* dialUp;
  explicit Program(const std::vector<std::uint8_t>& answer) {
    fakes.system.SetPlatformId(winapi::kVerPlatformWin32Nt);
    dialUp = new TDialUp(&app);
    winapi::fakes::ServePerfData(fakes.registry, answer);
    PerfBufferSize = 0;
  }
  ~Program() { PerfBufferSize = 0; }
};

// The steady state: the buffer already has the size that suffices.
void BM_NtReadStatistics(benchmark::State& state) {
  const std::vector<std::uint8_t> answer = BusyAnswer(static_cast<int>(state.range(0)));
  Program program(answer);
  if (!program.dialUp->ReadStatistics()) state.SkipWithError("the answer was not walked");
  for (auto _ : state) {
    program.dialUp->ResetStatistics();
    benchmark::DoNotOptimize(program.dialUp->ReadStatistics());
    program.fakes.registry.ClearCalls();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_NtReadStatistics)->Arg(50)->Arg(300)->Arg(1000);

// The first read of the program: the buffer grows from 8192 a kilobyte at a
// time until the answer fits.
void BM_NtFirstReadStatistics(benchmark::State& state) {
  const std::vector<std::uint8_t> answer = BusyAnswer(static_cast<int>(state.range(0)));
  Program program(answer);
  for (auto _ : state) {
    PerfBufferSize = 0;
    benchmark::DoNotOptimize(program.dialUp->ReadStatistics());
    program.fakes.registry.ClearCalls();
  }
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_NtFirstReadStatistics)->Arg(300);

}  // namespace
