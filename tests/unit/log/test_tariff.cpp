// The tariff's settings as the registry keeps them, the price of sessions
// and cycles worked out by hand, the forecast of the cycle's end and money
// as the regional settings write it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "log/SessionsCsv.h"
#include "log/Tariff.h"
#include "vcl/Registry.h"
#include "DiskFixture.h"

namespace {
using namespace apptest;
using winapi::kHkeyCurrentUser;

TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  return EncodeDateTime(year, month, day, hour, minute, second);
}

// Monday to Friday 00:00-06:00, Saturday 00:00-06:00 and from 14:00, Sunday all day.
TTariff LineTariff(std::uint32_t increment) {
  TTariff t;
  t.HourCents = 300;
  t.ReducedHourCents = 120;
  t.ConnectionCents = 10;
  t.IncrementSeconds = increment;
  t.ReducedHours = {kAllHours,         HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6),
                    HoursMask(0, 6),   HoursMask(0, 6), HoursMask(0, 6) | HoursMask(14, 24)};
  return t;
}

TTariff PlanTariff() {
  TTariff t;
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.IncrementSeconds = 60;
  return t;
}

class TariffSettings : public FakeDisk {
 protected:
  void Set(const char* name, std::uint32_t v) { fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, name, v); }
};

TEST_F(TariffSettings, WrittenValuesReadBackAsDwordsBesideTheLimit) {
  WriteLimitSettings(TLimitSettings{20, 15, 80});
  TTariff t = LineTariff(300);
  t.PlanCents = kMaxCents;
  t.ExcessHourCents = 250;
  WriteTariff(t);
  EXPECT_EQ(ReadTariff(), t);
  EXPECT_EQ(ReadLimitSettings(), (TLimitSettings{20, 15, 80}));
  for (const char* name : {"PrecoPlano", "PrecoHoraExcedente", "PrecoHora", "PrecoHoraReduzida", "TaxaConexao",
                           "Incremento", "PeriodoReduzidoDom", "PeriodoReduzidoSab"}) {
    const auto value = fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, name);
    ASSERT_TRUE(value.has_value()) << name;
    EXPECT_EQ(value->type, winapi::kRegDword) << name;
  }
}

TEST_F(TariffSettings, NothingSetIsNoTariff) {
  TTariffFault fault = TTariffFault::None;
  EXPECT_EQ(ReadTariff(&fault), std::nullopt);
  EXPECT_EQ(fault, TTariffFault::NoTariff);
  WriteLimitSettings(TLimitSettings{20, 1, 80});  // the key is there, the tariff is not
  EXPECT_EQ(ReadTariff(&fault), std::nullopt);
  EXPECT_EQ(fault, TTariffFault::NoTariff);
}

// One bad value and the whole reads as no tariff, naming the rule and the value.
TEST_F(TariffSettings, ABadValueReadsAsNoTariff) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;  // empty with kRegNone: the value removed
    TTariffFault fault;
  };
  const Case cases[] = {
      {"Incremento", winapi::kRegNone, {}, TTariffFault::Missing},
      {"PeriodoReduzidoQua", winapi::kRegNone, {}, TTariffFault::Missing},
      {"PrecoHora", winapi::kRegSz, {'3', '0', '0', 0}, TTariffFault::WrongType},
      {"PrecoPlano", winapi::kRegDword, {0xBA, 0x0B, 0, 0, 0, 0, 0, 0}, TTariffFault::WrongType},  // a QWORD's size
      {"TaxaConexao", winapi::kRegBinary, {10, 0, 0, 0}, TTariffFault::WrongType},
      {"PrecoPlano", winapi::kRegDword, {0x80, 0x96, 0x98, 0}, TTariffFault::OutOfRange},       // 10.000.000
      {"PrecoHoraExcedente", winapi::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}, TTariffFault::OutOfRange},  // -1
      {"Incremento", winapi::kRegDword, {0, 0, 0, 0}, TTariffFault::OutOfRange},
      {"Incremento", winapi::kRegDword, {0x11, 0x0E, 0, 0}, TTariffFault::OutOfRange},  // 3601
      {"PeriodoReduzidoSeg", winapi::kRegDword, {0, 0, 0, 1}, TTariffFault::OutOfRange},  // an hour 24
      {"PrecoHoraReduzida", winapi::kRegDword, {0x2D, 0x01, 0, 0}, TTariffFault::Inconsistent},  // 301 > 300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTariff(LineTariff(60));
    if (c.type == winapi::kRegNone)
      fakes.registry.RemoveValue(kHkeyCurrentUser, kSettingsKey, c.name);
    else
      fakes.registry.SetValue(kHkeyCurrentUser, kSettingsKey, c.name, c.type, c.data);
    TTariffFault fault = TTariffFault::None;
    std::string value;
    EXPECT_EQ(ReadTariff(&fault, &value), std::nullopt);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(value, c.name);
  }
}

TEST_F(TariffSettings, ATariffThatChargesNothingIsNoTariff) {
  TTariff t;
  t.ReducedHours[0] = kAllHours;
  WriteTariff(t);
  TTariffFault fault = TTariffFault::None;
  EXPECT_EQ(ReadTariff(&fault), std::nullopt);
  EXPECT_EQ(fault, TTariffFault::Free);
  // Free nights under a price by the hour are a tariff.
  t.HourCents = 300;
  WriteTariff(t);
  EXPECT_EQ(ReadTariff(), t);
}

TEST_F(TariffSettings, AFailedWriteRaises) {
  fakes.registry.FailSetValue(5);
  EXPECT_THROW(WriteTariff(LineTariff(60)), ERegistryException);
}

// A save that fails halfway leaves the tariff as it was, or none where
// there was none; where even putting back fails, it reads as no tariff
// until the next save, never as a mix of old and new.
TEST_F(TariffSettings, ASaveFailedHalfwayLeavesTheOldTariffOrNone) {
  struct Case {
    const char* what;
    bool before;            // a tariff was saved before
    const char* failing;    // the value that cannot be written
    bool deletesFail;       // nor can a value be deleted
    TTariffFault after;
  } cases[] = {
      {"the old tariff put back", true, "PrecoHora", false, TTariffFault::None},
      {"the last value fails", true, "PeriodoReduzidoSab", false, TTariffFault::None},
      {"no tariff before: none after", false, "TaxaConexao", false, TTariffFault::NoTariff},
      {"nothing written at all", true, "TarifaIncompleta", false, TTariffFault::None},
      {"what was written cannot go", false, "PrecoHora", true, TTariffFault::Incomplete},
  };
  const TTariff old = PlanTariff(), typed = LineTariff(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    winapi::fakes::FakeRegistry registry;
    winapi::SetRegistry(&registry);
    if (c.before) WriteTariff(old);
    registry.FailSetValue(5, c.failing);
    if (c.deletesFail) registry.FailNext(winapi::fakes::RegOp::DeleteValue, 5, 100);
    EXPECT_THROW(WriteTariff(typed), ERegistryException);
    TTariffFault fault = TTariffFault::None;
    const auto read = ReadTariff(&fault);
    EXPECT_EQ(fault, c.after);
    if (c.after == TTariffFault::None) {
      EXPECT_EQ(read, old);
      EXPECT_FALSE(registry.Value(kHkeyCurrentUser, kSettingsKey, "TarifaIncompleta").has_value());
    }
    winapi::SetRegistry(&fakes.registry);
  }
  // Once a save goes through, it reads whole.
  WriteTariff(old);
  fakes.registry.FailNext(winapi::fakes::RegOp::DeleteValue, 5);
  EXPECT_THROW(WriteTariff(typed), ERegistryException);  // the mark of a save under way stays
  EXPECT_EQ(ReadTariff(), std::nullopt);
  WriteTariff(typed);
  EXPECT_EQ(ReadTariff(), typed);
}

TEST(SessionPrice, WorkedOutByHand) {
  const TCycle january = CycleOf(At(2027, 1, 10, 0, 0), 1);
  const TCycle april = CycleOf(At(2027, 4, 10, 0, 0), 1);
  const TCycle may = CycleOf(At(2027, 5, 10, 0, 0), 1);
  struct Case {
    const char* what;
    TTariff tariff;
    TCycle cycle;
    int allowanceHours;
    std::int64_t usedSeconds;
    TDateTime start, end;
    std::int64_t cents, seconds;
  };
  const Case cases[] = {
      // 19 min 40 s billed as 20 min, to 14:10:20: 580 s at 3,00/h + 620 s at 1,20/h = 48,33 + 20,67 = 69 cents, + 10.
      {"across the cheap period's start (Saturday 14:00)", LineTariff(60), january, 0, 0, At(2027, 1, 2, 13, 50, 20),
       At(2027, 1, 2, 14, 10), 79, 1200},
      // Friday 23:00-24:00 at 3,00, Saturday 00:00-00:30 at 1,20: 300 + 60, + 10.
      {"across midnight into Saturday", LineTariff(60), january, 0, 0, At(2027, 1, 8, 23, 0), At(2027, 1, 9, 0, 30),
       370, 5400},
      // 29 min 30 s billed as 30 min, to 00:10:30 on 1 May. April: 1170 s at 3,00 = 97,5 -> 98, + 10.
      {"across the turn of the month, April's part", LineTariff(60), april, 0, 0, At(2027, 4, 30, 23, 40, 30),
       At(2027, 5, 1, 0, 10), 108, 1170},
      // May: 630 s at 1,20 = 21 cents; the connection was charged in April.
      {"across the turn of the month, May's part", LineTariff(60), may, 0, 0, At(2027, 4, 30, 23, 40, 30),
       At(2027, 5, 1, 0, 10), 21, 630},
      // Sunday 23:50:00-23:59:50, billed to 00:00:10 on Monday 1 February: 600 s at 1,20 = 20, + 10.
      {"ending 10 s before the cycle's end: the rest of its minute in it", LineTariff(60), january, 0, 0,
       At(2027, 1, 31, 23, 50), At(2027, 1, 31, 23, 59, 50), 30, 600},
      {"and none in the next cycle", LineTariff(60), CycleOf(At(2027, 2, 10, 0, 0), 1), 0, 0, At(2027, 1, 31, 23, 50),
       At(2027, 1, 31, 23, 59, 50), 0, 0},
      {"exactly 10 minutes by the minute", LineTariff(60), january, 0, 0, At(2027, 1, 12, 10, 0), At(2027, 1, 12, 10, 10),
       60, 600},
      {"a second past 10 minutes by the minute", LineTariff(60), january, 0, 0, At(2027, 1, 12, 10, 0),
       At(2027, 1, 12, 10, 10, 1), 65, 660},
      {"a second past 10 minutes by the second", LineTariff(1), january, 0, 0, At(2027, 1, 12, 10, 0),
       At(2027, 1, 12, 10, 10, 1), 60, 601},
      {"exactly two blocks of 5 minutes", LineTariff(300), january, 0, 0, At(2027, 1, 12, 10, 0),
       At(2027, 1, 12, 10, 10), 60, 600},
      {"a second into the third block of 5 minutes", LineTariff(300), january, 0, 0, At(2027, 1, 12, 10, 0),
       At(2027, 1, 12, 10, 10, 1), 85, 900},
      {"a connection that lasted nothing", LineTariff(60), january, 0, 0, At(2027, 1, 12, 10, 0), At(2027, 1, 12, 10, 0),
       10, 0},
      // 19 h 30 min used of 20: 30 min within, 30 min beyond at 2,50.
      {"the allowance crossed in the middle", PlanTariff(), january, 20, 70200, At(2027, 1, 13, 10, 0),
       At(2027, 1, 13, 11, 0), 125, 3600},
      {"all beyond the allowance", PlanTariff(), january, 20, 72000, At(2027, 1, 13, 10, 0), At(2027, 1, 13, 11, 0), 250,
       3600},
      {"no allowance: nothing is beyond it", PlanTariff(), january, 0, 900000, At(2027, 1, 13, 10, 0),
       At(2027, 1, 13, 11, 0), 0, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TSessionPrice price = PriceSession(c.tariff, c.cycle, c.allowanceHours, c.usedSeconds, c.start, c.end);
    EXPECT_EQ(price.Cents, c.cents);
    EXPECT_EQ(price.Seconds, c.seconds);
  }
}

// Both layers at once: the line's hour and the allowance's excess.
TEST(SessionPrice, TheLineAndThePlanAddUp) {
  TTariff t = PlanTariff();
  t.HourCents = 300;
  const TCycle january = CycleOf(At(2027, 1, 10, 0, 0), 1);
  EXPECT_EQ(PriceSession(t, january, 20, 70200, At(2027, 1, 13, 10, 0), At(2027, 1, 13, 11, 0)).Cents, 300 + 125);
}

// Issue 30's month: a plan of 20 h for R$ 29,90, R$ 2,50 an hour beyond, 23 h 10 min used.
// R$ 29,90 + 3 h 10 min x R$ 2,50 = R$ 29,90 + R$ 7,92 (7,9166... half up) = R$ 37,82.
TEST(CycleCost, ThePlanOf20HoursWith23Hours10MinutesUsed) {
  winapi::fakes::InstalledFakes fakes;
  const TCycle january = CycleOf(At(2027, 1, 10, 0, 0), 1);

  TCycleCost oneSession(PlanTariff(), january, 20);
  oneSession.Add(At(2027, 1, 4, 0, 0), At(2027, 1, 4, 23, 10));
  EXPECT_EQ(oneSession.Cents(), 3782);
  EXPECT_EQ(MoneyText(oneSession.Cents()), "R$ 37,82");

  // By the hour over 23 days, then 10 minutes: 3 x 2,50 + 0,4166... -> 0,42.
  TCycleCost daily(PlanTariff(), january, 20);
  for (int day = 1; day <= 23; ++day) daily.Add(At(2027, 1, day, 20, 0), At(2027, 1, day, 21, 0));
  daily.Add(At(2027, 1, 24, 20, 0), At(2027, 1, 24, 20, 10));
  EXPECT_EQ(daily.Cents(), 3782);
  EXPECT_EQ(daily.Seconds(), (23 * 60 + 10) * 60);
}

// The costs of every cycle from one reading of the logs are those each
// cycle's own reading gives: a session across the cycle's start, one across
// the turn of the month, one whose last started block runs past the
// cycle's end, and a cycle with none.
TEST_F(TariffSettings, ManyCyclesFromOneReadingCostAsEachReadAlone) {
  fakes.files.SetFile(LogOf("200311"), C("14/11/2003 23:00:00") + D("15/11/2003 01:00:00"));
  fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 11:30:00") +
                                           C("14/12/2003 23:30:00") + D("15/12/2003 00:30:00") +
                                           C("31/12/2003 23:00:00"));
  fakes.files.SetFile(LogOf("200401"), D("01/01/2004 01:00:00") + C("14/01/2004 23:58:00") + D("14/01/2004 23:59:30"));
  TTariff t = LineTariff(300);
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  TCycleCosts costs(t, 15, 2);
  TMonthLog::TKept kept;
  SummarizeCycles({TMonth{2003, 11}, TMonth{2003, 12}, TMonth{2004, 1}}, 15, {}, kept, &costs);
  for (TCycle c = CycleOf(At(2003, 10, 20, 0, 0), 15); c.Start < At(2004, 3, 1, 0, 0); c = NextCycle(c)) {
    SCOPED_TRACE(CycleCaption(c));
    TCycleCost alone(t, c, 2);
    ReadCycleCost(alone);
    const TCycleCost fromOne = costs.Of(c);
    EXPECT_EQ(fromOne.Cents(), alone.Cents());
    EXPECT_EQ(fromOne.Seconds(), alone.Seconds());
    EXPECT_EQ(fromOne.Connections(), alone.Connections());
  }
  // The block begun at 23:58:00 runs to 00:03:00, all of it in the cycle
  // the session ends in: none in the next.
  EXPECT_EQ(PriceSession(t, CycleOf(At(2004, 1, 10, 0, 0), 15), 2, 0, At(2004, 1, 14, 23, 58), At(2004, 1, 14, 23, 59, 30))
                .Seconds,
            300);
  EXPECT_EQ(costs.Of(CycleOf(At(2004, 1, 20, 0, 0), 15)).Seconds(), 0);
}

// A cycle with no session costs the plan.
TEST(CycleCost, AnEmptyCycleCostsThePlan) {
  EXPECT_EQ(TCycleCost(PlanTariff(), CycleOf(At(2027, 1, 10, 0, 0), 1), 20).Cents(), 2990);
}

// A year of sessions priced cycle by cycle against a sum made second by
// second, its weekdays counted from a known Sunday: not a cent apart.
TEST(CycleCost, AYearOfSessionsIsNotACentOff) {
  TTariff t = LineTariff(60);
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.HourCents = 333;  // a third of a cent a minute, so that parts round
  const int allowance = 20, startDay = 15;
  const TDateTime sunday = EncodeDate(2027, 1, 3);

  struct Session {
    TDateTime start, end;
  };
  std::vector<Session> sessions;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  TDateTime at = At(2027, 1, 15, 0, 0);
  const TDateTime yearEnd = At(2028, 1, 15, 0, 0);
  while (true) {
    at += (next(20 * 3600) + 60) / 86400.0;
    const TDateTime end = at + (next(3 * 3600) + 1) / 86400.0;
    if (end >= yearEnd) break;
    sessions.push_back({std::round(at * 86400) / 86400, std::round(end * 86400) / 86400});
    at = end;
  }
  ASSERT_GT(sessions.size(), 500u);

  // The program's way: each cycle prices the sessions that touch it.
  std::int64_t total = 0;
  for (TCycle cycle = CycleOf(sessions.front().start, startDay); cycle.Start < yearEnd; cycle = NextCycle(cycle)) {
    TCycleCost cost(t, cycle, allowance);
    for (const Session& s : sessions) cost.Add(s.start, s.end);
    total += cost.Cents();
  }

  // By hand: second by second, each second's cycle, weekday and hour.
  std::int64_t hand = 12 * 2990;
  std::map<double, std::int64_t> usedInCycle;
  for (const Session& s : sessions) {
    const std::int64_t first = std::llround(s.start * 86400), length = std::llround(s.end * 86400) - first;
    const std::int64_t billed = (length + 59) / 60 * 60;
    std::map<double, std::int64_t> units;  // per cycle the session touches
    for (std::int64_t i = 0; i < billed; ++i) {
      const TDateTime when = (first + i) / 86400.0;
      const TCycle cycle = CycleOf(when, startDay);
      const auto parts = DecodeDateTime(when);
      const int weekday = static_cast<int>(std::floor(when - sunday + 1e-9)) % 7;
      std::int64_t rate = (t.ReducedHours[weekday] >> parts.Hour & 1) ? t.ReducedHourCents : t.HourCents;
      if (usedInCycle[cycle.Start]++ >= allowance * 3600) rate += t.ExcessHourCents;
      units[cycle.Start] += rate;
    }
    for (const auto& [cycle, u] : units) hand += (u + 1800) / 3600;
    hand += t.ConnectionCents;
  }
  EXPECT_EQ(total, hand);
}

// A year of month logs: each cycle's cost as the tip and the history read
// it, and each session's in the export of every log, against a sum made
// second by second from the rules. Sessions end 10 s before a cycle's first
// day, so that the rest of their started block runs past it, or cross it;
// with cycles from the 1st the next cycle reads the next log only, so that
// rest counts in the cycle the session ends in.
class YearOfLogs : public FakeDisk {};

TEST_F(YearOfLogs, EveryCyclePricesWhatFallsInIt) {
  constexpr std::int64_t kDay = 86400;
  auto second = [](TDateTime t) { return std::llround(t * kDay); };
  auto stamp = [](std::int64_t s) {
    const auto p = DecodeDateTime(s / double(kDay));
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute,
                  p.Second);
    return std::string(text);
  };
  struct Session {
    std::int64_t start, end;  // seconds since day 0
  };
  // Midnight of every 1st and 15th of 2027, and the 1st of January 2028.
  std::vector<std::int64_t> bounds;
  for (int month = 1; month <= 12; ++month)
    for (int day : {1, 15}) bounds.push_back(second(EncodeDate(2027, month, day)));
  bounds.push_back(second(EncodeDate(2028, 1, 1)));
  std::vector<Session> sessions;
  std::uint32_t seed = 2027;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int64_t>((seed >> 8) % n);
  };
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::int64_t bound = bounds[b + 1];
    // Random sessions up to two hours before the next bound.
    for (std::int64_t at = bounds[b] + 2 * 3600;;) {
      at += next(16 * 3600) + 60;
      const std::int64_t end = at + next(3 * 3600) + 1;
      if (end > bound - 2 * 3600) break;
      sessions.push_back({at, end});
      at = end;
    }
    // Then one that ends 10 s before it (by the minute billed 25 s past
    // it), or one across it: each kind at either day.
    if ((b + b / 2) % 2 == 0)
      sessions.push_back({bound - 10 - 1165, bound - 10});
    else
      sessions.push_back({bound - 25 * 60 - 20, bound + 5 * 60 + 10});
  }
  std::map<std::string, std::string> logs;
  for (const Session& s : sessions) {
    logs[MonthLogName(s.start / double(kDay))] += stamp(s.start) + " - Conectado\r\n";
    logs[MonthLogName(s.end / double(kDay))] += stamp(s.end) + " - Desconectado\r\n";
  }
  std::vector<TMonth> months;
  for (const auto& [name, text] : logs) {
    fakes.files.SetFile(name, text);
    months.push_back(TMonth{std::stoi(name.substr(9, 4)), std::stoi(name.substr(13, 2))});
  }

  TTariff t = LineTariff(60);
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.HourCents = 333;
  const int allowance = 20;
  for (int startDay : {1, 15})
    for (std::uint32_t increment : {60u, 3600u}) {
      SCOPED_TRACE("cycles from the " + std::to_string(startDay) + ", blocks of " + std::to_string(increment) + " s");
      t.IncrementSeconds = increment;
      const TLimitSettings limit{allowance, startDay, 80};

      // By hand, second by second: the cycle each second of the billed span
      // falls in (the rest of the block: the session's last second's), its
      // weekday and hour, the allowance used before it.
      std::vector<std::int64_t> starts;  // the cycles' first seconds
      for (std::int64_t b : bounds)
        if (DecodeDateTime(b / double(kDay)).Day == startDay) starts.push_back(b);
      std::int64_t hand = 0;
      std::map<std::size_t, std::int64_t> used;
      for (const Session& s : sessions) {
        const std::int64_t billed = (s.end - s.start + increment - 1) / increment * increment;
        std::map<std::size_t, std::int64_t> units;
        for (std::int64_t i = s.start; i < s.start + billed; ++i) {
          const std::size_t cycle =
              static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), std::min(i, s.end - 1)) - starts.begin());
          const std::int64_t day = i / kDay;
          const int weekday = static_cast<int>((day + 6) % 7), hour = static_cast<int>(i % kDay / 3600);
          std::int64_t rate = (t.ReducedHours[weekday] >> hour & 1) ? t.ReducedHourCents : t.HourCents;
          if (used[cycle]++ >= allowance * 3600) rate += t.ExcessHourCents;
          units[cycle] += rate;
        }
        for (const auto& [cycle, u] : units) hand += (u + 1800) / 3600;
        hand += t.ConnectionCents;
      }

      // The cycles' costs as the program reads them from the logs.
      std::int64_t cycles = 0;
      for (TCycle cycle = CycleOf(sessions.front().start / double(kDay), startDay);
           cycle.Start < sessions.back().end / double(kDay) + 1; cycle = NextCycle(cycle)) {
        TCycleCost cost(t, cycle, allowance);
        ReadCycleCost(cost);
        cycles += cost.Cents() - t.PlanCents;
      }
      EXPECT_EQ(cycles, hand);

      // The export of every log: its cost column, before the connections'.
      ExportSessions(WholePeriod(months), "all.csv", t, limit);
      std::int64_t exported = 0;
      const std::string csv = File("all.csv");
      for (std::size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2) {
        const std::size_t eol = csv.find("\r\n", at), last = csv.rfind(',', eol), comma = csv.rfind(',', last - 1);
        const std::string cost = csv.substr(comma + 1, last - comma - 1);
        exported += std::llround(std::stod(cost) * 100);
      }
      EXPECT_EQ(exported, hand);
    }
}

TEST(Forecast, AtTheCyclesFirstMiddleAndLastDay) {
  const TCycle january = CycleOf(At(2027, 1, 10, 0, 0), 1);  // 31 days
  struct Case {
    const char* what;
    TDateTime now;
    double used;
    std::optional<double> minutes;
  };
  const Case cases[] = {
      {"the first day: too little to go on", At(2027, 1, 1, 20, 0), 120, std::nullopt},
      {"one whole day", At(2027, 1, 2, 0, 0), 120, 120.0 * 31},
      {"the middle", At(2027, 1, 16, 12, 0), 930, 1860},
      {"the last day", At(2027, 1, 31, 12, 0), 1830, 1860},
      {"after the end: what was used", At(2027, 2, 3, 0, 0), 1830, 1830},
      {"no use yet", At(2027, 1, 16, 12, 0), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto forecast = ForecastCycle(january, c.now, c.used);
    ASSERT_EQ(forecast.has_value(), c.minutes.has_value());
    if (!forecast) continue;
    EXPECT_NEAR(forecast->Minutes, *c.minutes, 1e-6);
    EXPECT_FALSE(forecast->Cents.has_value());
  }
}

// Half the cycle gone, 15 h 30 min used in 16 sessions: at twice the pace
// 31 h, 11 beyond the allowance (27,50), 32 connections (3,20), the line's
// 15,50 twice (31,00), and the plan (29,90): R$ 91,60.
TEST(Forecast, TheCostAtTheSamePace) {
  TTariff t = PlanTariff();
  t.HourCents = 100;
  t.ConnectionCents = 10;
  const TCycle january = CycleOf(At(2027, 1, 10, 0, 0), 1);
  TCycleCost cost(t, january, 20);
  for (int day = 1; day <= 15; ++day) cost.Add(At(2027, 1, day, 20, 0), At(2027, 1, day, 21, 0));
  cost.Add(At(2027, 1, 16, 8, 0), At(2027, 1, 16, 8, 30));
  const auto forecast = ForecastCycle(january, At(2027, 1, 16, 12, 0), 930, &cost);
  ASSERT_TRUE(forecast.has_value());
  EXPECT_NEAR(forecast->Minutes, 1860, 1e-6);
  EXPECT_EQ(forecast->Cents, 2990 + 2750 + 320 + 3100);
}

TEST(Forecast, PassesTheAllowanceBeforeTheShareIsReached) {
  const TLimitSettings limit{20, 1, 80};  // the share: 16 h
  EXPECT_TRUE(ForecastPassesAllowance(TForecast{1201, {}}, limit, 930));
  EXPECT_FALSE(ForecastPassesAllowance(TForecast{1200, {}}, limit, 930));
  EXPECT_FALSE(ForecastPassesAllowance(TForecast{1860, {}}, limit, 960));  // the share's warning says more
  EXPECT_FALSE(ForecastPassesAllowance(std::nullopt, limit, 930));
  EXPECT_FALSE(ForecastPassesAllowance(TForecast{1860, {}}, TLimitSettings{0, 1, 80}, 930));
}

TEST(Money, ThroughTheRegionalSettings) {
  winapi::fakes::InstalledFakes fakes;
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  struct Case {
    std::int64_t cents;
    const char* money;
    const char* plain;
  };
  const Case cases[] = {
      {7490, "R$ 74,90", "74,90"},
      {5, "R$ 0,05", "0,05"},
      {0, "R$ 0,00", "0,00"},
      {123456789, "R$ 1.234.567,89", "1234567,89"},
      {-50, "-R$ 0,50", "-0,50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoneyText(c.cents), c.money);
    EXPECT_EQ(CentsText(c.cents), c.plain);
  }
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(CentsText(7490), "74.90");
  FormatSettings = saved;
}

// Money typed as MoneyText writes it, or short of it; nothing else.
TEST(Money, TypedAsTheRegionalSettingsWriteIt) {
  winapi::fakes::InstalledFakes fakes;
  struct Case {
    const char* typed;
    std::optional<std::uint32_t> cents;
  };
  const Case cases[] = {
      {"R$ 29,90", 2990},     {" 29,90 ", 2990},    {"29,9", 2990},       {"29", 2900},
      {",50", 50},            {"", 0},              {"1.234,56", 123456}, {"1234,56", 123456},
      {"R$ 99.999,99", kMaxCents},
      {"100.000,00", std::nullopt},  // above what the settings take
      {"29.90", std::nullopt},       // the grouping mark, not the decimal one
      {"1.23,00", std::nullopt},     {"29,905", std::nullopt}, {"29,", std::nullopt},
      {"-5", std::nullopt},          {"R$", std::nullopt},     {"5 reais", std::nullopt},
      {"29,90 R$", std::nullopt},    {"12345678", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::uint32_t cents = 777;
    EXPECT_EQ(ReadMoney(c.typed, cents), c.cents.has_value());
    EXPECT_EQ(cents, c.cents.value_or(777));
  }
  // What MoneyText writes reads back.
  for (std::uint32_t cents : {0u, 1u, 99u, 100000u, kMaxCents}) {
    std::uint32_t read = 0;
    EXPECT_TRUE(ReadMoney(MoneyText(cents), read));
    EXPECT_EQ(read, cents);
  }
}

TEST(CheapHours, TypedAndShown) {
  struct Case {
    const char* typed;
    std::optional<std::uint32_t> mask;
    const char* shown;
  };
  const Case cases[] = {
      {"00-06,22-24", HoursMask(0, 6) | HoursMask(22, 24), "00-06,22-24"},
      {"0-6; 22:00-24:00", HoursMask(0, 6) | HoursMask(22, 24), "00-06,22-24"},
      {"0-24", kAllHours, "00-24"},
      {"0-6,5-8", HoursMask(0, 8), "00-08"},  // overlapping spans join
      {"", 0u, ""},
      {"6-0", std::nullopt, ""},   // across midnight: two spans, one a day
      {"0-25", std::nullopt, ""},  {"6", std::nullopt, ""}, {"0-6,", std::nullopt, ""},
      {"0:30-6", std::nullopt, ""}, {"a-b", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::uint32_t mask = 777;
    EXPECT_EQ(ReadHours(c.typed, mask), c.mask.has_value());
    if (!c.mask) continue;
    EXPECT_EQ(mask, *c.mask);
    EXPECT_EQ(HoursText(mask), c.shown);
  }
}

}  // namespace
