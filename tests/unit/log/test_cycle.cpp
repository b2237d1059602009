// The allowance's settings as the registry keeps them, the billing cycles
// and the minutes a cycle has used, read from its month logs.
#include <gtest/gtest.h>

#include "log/Cycle.h"
#include "log/MonthLog.h"
#include "vcl/Registry.h"
#include "DiskFixture.h"

namespace {
using namespace apptest;
using winapi::kHkeyCurrentUser;

class LimitSettings : public FakeDisk {};

TEST_F(LimitSettings, MissingKeyReadsAsTheDefaults) {
  EXPECT_EQ(ReadLimitSettings(), (TLimitSettings{0, 1, 80}));
}

TEST_F(LimitSettings, WrittenValuesReadBackAsDwords) {
  WriteLimitSettings(TLimitSettings{40, 15, 90});
  EXPECT_EQ(ReadLimitSettings(), (TLimitSettings{40, 15, 90}));
  const auto hours = fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "LimiteHoras");
  ASSERT_TRUE(hours.has_value());
  EXPECT_EQ(hours->type, winapi::kRegDword);
}

// Each bad value falls back alone; the others keep what they hold.
TEST_F(LimitSettings, AValueOfAnotherTypeOrOutOfRangeReadsAsItsDefault) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {"LimiteHoras", winapi::kRegSz, {'4', '0', 0}},
      {"LimiteHoras", winapi::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF}},  // -1 as a DWORD
      {"DiaInicio", winapi::kRegDword, {0, 0, 0, 0}},
      {"DiaInicio", winapi::kRegDword, {29, 0, 0, 0}},
      {"DiaInicio", winapi::kRegBinary, {15}},
      {"AvisoPorcento", winapi::kRegDword, {101, 0, 0, 0}},
      {"AvisoPorcento", winapi::kRegDword, {0, 0, 0, 0}},
      {"AvisoPorcento", winapi::kRegDword, {50, 0, 0, 0, 0, 0, 0, 0}},  // a QWORD's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.data.size()) + " bytes");
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "LimiteHoras", 40);
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DiaInicio", 15);
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "AvisoPorcento", 90);
    fakes.registry.SetValue(kHkeyCurrentUser, kSettingsKey, c.name, c.type, c.data);
    TLimitSettings expected{40, 15, 90};
    if (std::string(c.name) == "LimiteHoras") expected.Hours = 0;
    if (std::string(c.name) == "DiaInicio") expected.StartDay = 1;
    if (std::string(c.name) == "AvisoPorcento") expected.WarnPercent = 80;
    EXPECT_EQ(ReadLimitSettings(), expected);
  }
}

TEST_F(LimitSettings, AFailedWriteRaises) {
  fakes.registry.FailSetValue(5);
  EXPECT_THROW(WriteLimitSettings(TLimitSettings{40, 15, 90}), ERegistryException);
}

TEST(Cycles, TheCycleADateFallsIn) {
  struct Case {
    TDateTime when;
    int startDay;
    TDateTime start, end;
    const char* caption;
  };
  const Case cases[] = {
      {EncodeDateTime(2026, 12, 16, 10, 0, 0), 1, EncodeDate(2026, 12, 1), EncodeDate(2027, 1, 1), "01/12 a 31/12"},
      {EncodeDateTime(2026, 12, 16, 10, 0, 0), 15, EncodeDate(2026, 12, 15), EncodeDate(2027, 1, 15), "15/12 a 14/01"},
      {EncodeDateTime(2026, 12, 14, 23, 59, 59), 15, EncodeDate(2026, 11, 15), EncodeDate(2026, 12, 15), "15/11 a 14/12"},
      {EncodeDate(2026, 12, 15), 15, EncodeDate(2026, 12, 15), EncodeDate(2027, 1, 15), "15/12 a 14/01"},
      {EncodeDate(2027, 1, 3), 28, EncodeDate(2026, 12, 28), EncodeDate(2027, 1, 28), "28/12 a 27/01"},
      {EncodeDate(2024, 3, 1), 28, EncodeDate(2024, 2, 28), EncodeDate(2024, 3, 28), "28/02 a 27/03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const TCycle cycle = CycleOf(c.when, c.startDay);
    EXPECT_EQ(cycle, (TCycle{c.start, c.end}));
    EXPECT_EQ(CycleCaption(cycle), c.caption);
    EXPECT_EQ(NextCycle(PreviousCycle(cycle)), cycle);
    EXPECT_EQ(PreviousCycle(NextCycle(cycle)), cycle);
  }
}

class CycleUse : public FakeDisk {};

// A session across the cycle's start and one across the turn of the month
// are cut where the cycle and the month end.
TEST_F(CycleUse, SessionsAreCutAtTheCycleBounds) {
  fakes.files.SetFile(LogOf("200312"), C("14/12/2003 23:00:00") + D("15/12/2003 01:00:00") +  // 60 min in
                                           C("20/12/2003 10:00:00") + D("20/12/2003 10:30:00") +  // 30 min
                                           C("31/12/2003 23:00:00"));
  fakes.files.SetFile(LogOf("200401"), D("01/01/2004 01:00:00") +  // 120 min across the turn
                                           C("14/01/2004 23:30:00") + D("15/01/2004 00:30:00"));  // 30 min in
  const TCycle cycle = CycleOf(EncodeDate(2003, 12, 20), 15);
  EXPECT_NEAR(CycleMinutes(cycle), 60 + 30 + 120 + 30, 0.1);
  // The same logs as calendar months: what the month totals show.
  EXPECT_NEAR(CycleMinutes(CycleOf(EncodeDate(2004, 1, 5), 1)),
              MonthTotalMinutes(TMonth{2004, 1}), 1e-9);
  EXPECT_NEAR(CycleMinutes(CycleOf(EncodeDate(2003, 12, 5), 1)),
              SummarizeMonth(TMonth{2003, 12}).Minutes, 1e-9);
}

TEST_F(CycleUse, MissingLogsAddNothingAndAnUnreadableOneRaises) {
  EXPECT_EQ(CycleMinutes(CycleOf(EncodeDate(2004, 1, 5), 15)), 0);
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:30:00"));
  fakes.files.LockFile(kLog);
  EXPECT_THROW(CycleMinutes(CycleOf(EncodeDate(2004, 1, 5), 15)), EInOutError);
}

}  // namespace
