/*
 * Keeps the limit settings in the registry and adds up logged sessions per cycle, a span from a
 * start day in one month to the same day in the next. A cycle's End already belongs to the next
 * cycle, so neighbours meet without overlapping. CycleOf finds the cycle of a moment, and the
 * functions after it step from a cycle or clip to it. CycleMinutes sums a single cycle, while
 * SummarizeCycles lays out a table of cycles and then has the month logs read into it. Both
 * receive their sessions through a TSessionSink.
 */
#include "log/Cycle.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "log/ConnectionNames.h"
#include "log/LimitStop.h"
#include "log/MonthLog.h"
#include "vcl/Registry.h"

namespace {
const char* const kHoursValue = "LimiteHoras";
const char* const kStartDayValue = "DiaInicio";
const char* const kWarnValue = "AvisoPorcento";
const char* const kHangUpValue = "DesconectarLimite";
const char* const kConnectionValue = "ConexaoLimite";

int ReadValue(TRegistry& registry, const char* name, int low, int high, int fallback) {
  std::uint32_t value = 0;
  // Compared unsigned and before the cast, so a stored value above the int range takes the
  // fallback instead of turning negative.
  if (!registry.ReadDword(name, value) || value < static_cast<std::uint32_t>(low) ||
      value > static_cast<std::uint32_t>(high))
    return fallback;
  return static_cast<int>(value);
}

TDateTime DayOf(TMonth month, int day) { return EncodeDate(month.Year, month.Month, day); }
int DayOfMonth(TDateTime when) { return DecodeDateTime(when).Day; }
}  // namespace

TLimitSettings ReadLimitSettings() {
  TLimitSettings settings;
  TRegistry registry(winapi::kKeyQueryValue);
  registry.RootKey = winapi::kHkeyCurrentUser;
  if (!registry.OpenKey(kSettingsKey, false)) return settings;
  settings.Hours = ReadValue(registry, kHoursValue, 0, kMaxLimitHours, settings.Hours);
  settings.StartDay = ReadValue(registry, kStartDayValue, 1, kMaxStartDay, settings.StartDay);
  settings.WarnPercent = ReadValue(registry, kWarnValue, 1, 100, settings.WarnPercent);
  settings.HangUp = ReadValue(registry, kHangUpValue, 0, 1, 0) == 1;
  // A value of another type, or longer than a name RAS gives, counts all.
  try {
    settings.Connection = registry.ReadString(kConnectionValue);
  } catch (const ERegistryException&) {
  }
  if (settings.Connection.size() > kMaxConnectionName) settings.Connection.clear();
  return settings;
}

namespace {
void WriteEach(TRegistry& registry, const TLimitSettings& settings) {
  registry.WriteDword(kHoursValue, static_cast<std::uint32_t>(settings.Hours));
  registry.WriteDword(kStartDayValue, static_cast<std::uint32_t>(settings.StartDay));
  registry.WriteDword(kWarnValue, static_cast<std::uint32_t>(settings.WarnPercent));
  registry.WriteDword(kHangUpValue, settings.HangUp ? 1 : 0);
  registry.WriteString(kConnectionValue, settings.Connection);
}
}  // namespace

void WriteLimitSettings(const TLimitSettings& settings) {
  TRegistry registry;
  registry.RootKey = winapi::kHkeyCurrentUser;
  if (!registry.OpenKey(kSettingsKey, true)) throw ERegistryException("Failed to set data for '" + std::string(kHoursValue) + "'");
  const TLimitSettings before = ReadLimitSettings();
  try {
    WriteEach(registry, settings);
  } catch (const ERegistryException&) {
    // Refused halfway: what went in goes back, as far as the registry lets
    // it, or the next poll would put in force a limit the user was told was
    // not saved. The values after the refused one were never written.
    try {
      // Runs in the same order as the failed write, so the values already changed are put back
      // before the refused one is met again.
      WriteEach(registry, before);
    } catch (const ERegistryException&) {
    }
    throw;
  }
}

TCycle CycleOf(TDateTime when, int startDay) {
  startDay = std::clamp(startDay, 1, kMaxStartDay);
  const TMonth month = MonthOf(when);
  // With start day 10, 5 March comes before 10 March, so its cycle runs from 10 February to 10
  // March; 10 March itself opens the next cycle.
  const TMonth first = std::floor(when) >= DayOf(month, startDay) ? month : PreviousMonth(month);
  return TCycle{DayOf(first, startDay), DayOf(NextMonth(first), startDay)};
}

TCycle PreviousCycle(const TCycle& cycle) {
  const TMonth month = PreviousMonth(FirstMonthOf(cycle));
  // The start day is taken from the cycle itself, not from the settings: 10 February to 10 March
  // gives 10 January to 10 February.
  return TCycle{DayOf(month, DayOfMonth(cycle.Start)), cycle.Start};
}

TCycle NextCycle(const TCycle& cycle) {
  const TMonth month = NextMonth(MonthOf(cycle.End));
  return TCycle{cycle.End, DayOf(month, DayOfMonth(cycle.End))};
}

std::string CycleCaption(const TCycle& cycle) {
  return FormatDateTime("dd/mm", cycle.Start) + " a " + FormatDateTime("dd/mm", cycle.End - 1);
}

TMonth FirstMonthOf(const TCycle& cycle) { return MonthOf(cycle.Start); }
// Steps back a day because End is outside the cycle: 1 March to 1 April ends in March, and April's
// log is not asked for.
TMonth LastMonthOf(const TCycle& cycle) { return MonthOf(cycle.End - 1); }

double MinutesWithin(const TCycle& cycle, TDateTime from, TDateTime to) {
  // The overlap of the two spans, in days until the division; spans that do not meet give 0. A
  // session from 23:30 to 00:30 across the cycle's end leaves 30 minutes.
  const TDateTime a = std::max(from, cycle.Start), b = std::min(to, cycle.End);
  return b > a ? (b - a) / kDaysPerMinute : 0;
}

namespace {
class TCycleSum final : public TSessionSink {
 public:
  TCycleSum(const TCycle& cycle, const std::string& counted) : cycle_(cycle), counted_(counted) {}
  void Counted(const TLogSession& s) override {
    if (SessionCounts(counted_, s.Names)) minutes += MinutesWithin(cycle_, s.Start, s.End);
  }
  double minutes = 0;

 private:
  TCycle cycle_;
  std::string counted_;
};
}  // namespace

double CycleMinutes(const TCycle& cycle, const std::string& counted) {
  TCycleSum sum(cycle, counted);
  TLogReading reading(TReadMode::Lenient, sum);
  // The end is tested after the read, so the last month is included: one pass with start day 1,
  // two with a later one.
  for (TMonth m = FirstMonthOf(cycle);; m = NextMonth(m)) {
    if (FileExists(MonthLogName(m))) reading.Read(m);
    if (m == LastMonthOf(cycle)) break;
  }
  reading.Finish();
  return sum.minutes;
}

namespace {
// Hands each session's figures to the cycles it touches.
class TCycleTable final : public TSessionSink {
 public:
  TCycleTable(std::map<TDateTime, TCycleSummary>& table, int startDay, TSessionSink* also, const std::string& connection,
              TNames* seen)
      : table_(table), startDay_(startDay), also_(also), connection_(connection), seen_(seen) {}

  void Counted(const TLogSession& s) override {
    if (also_ != nullptr) also_->Counted(s);
    if (!Counts(s)) return;
    AddMinutes(s.Start, s.End);
    if (s.FromMonthStart) {
      // Counted where its connect line is; whole, it may be the longest.
      if (s.SecondPart) Longest(s.WholeStart(), s.End - s.WholeStart());
      return;
    }
    Count(s.Start);
    Longest(s.Start, s.End - s.Start);
  }
  void Unclosed(const TLogSession& s) override {
    if (also_ != nullptr) also_->Unclosed(s);
    // Counts goes first because it also collects the names, which a session without a start must
    // still give. With no end known, the session adds to the number of sessions but not to the
    // minutes.
    if (Counts(s) && s.HasStart) Count(s.Start);
  }
  void PassedOver(int number, std::string_view text) override {
    if (also_ != nullptr) also_->PassedOver(number, text);
  }
  bool TakesWrittenText() const override { return also_ != nullptr && also_->TakesWrittenText(); }
  void End(TMonth month, bool endsUnclosed) override {
    if (also_ != nullptr) also_->End(month, endsUnclosed);
  }

 private:
  bool Counts(const TLogSession& s) {
    // Names are collected before the filter, so the list also holds those of sessions the chosen
    // connection leaves out.
    if (seen_ != nullptr)
      for (const std::string& name : s.Names)
        if (std::find(seen_->begin(), seen_->end(), name) == seen_->end()) seen_->push_back(name);
    return SessionCounts(connection_, s.Names);
  }
  TCycleSummary* Find(const TCycle& cycle) {
    // Looked up without inserting, so a cycle outside the months asked for gives null and its
    // share is dropped. Exact keys work for these floating-point dates because both sides are
    // whole days built by EncodeDate.
    auto it = table_.find(cycle.Start);
    return it != table_.end() ? &it->second : nullptr;
  }
  void Count(TDateTime when) {
    if (TCycleSummary* c = Find(CycleOf(when, startDay_))) ++c->Summary.Sessions;
  }
  void Longest(TDateTime start, TDateTime span) {
    if (TCycleSummary* c = Find(CycleOf(start, startDay_))) c->Summary.Longest = std::max(c->Summary.Longest, span);
  }
  void AddMinutes(TDateTime from, TDateTime to) {
    // A session is split among the cycles it crosses: with start day 10, 9 March 23:30 to 10 March
    // 00:30 gives 30 minutes to each side. One that ends exactly at midnight does not reach the
    // next cycle.
    for (TCycle cycle = CycleOf(from, startDay_); cycle.Start < to; cycle = NextCycle(cycle))
      if (TCycleSummary* c = Find(cycle)) c->Summary.Minutes += MinutesWithin(cycle, from, to);
  }

  std::map<TDateTime, TCycleSummary>& table_;
  int startDay_;
  TSessionSink* also_;
  std::string connection_;
  TNames* seen_;
};
}  // namespace

std::vector<TCycleSummary> SummarizeCycles(std::vector<TMonth> months, int startDay) {
  TMonthLog::TKept kept;
  return SummarizeCycles(std::move(months), startDay, {}, kept);
}

std::vector<TCycleSummary> SummarizeCycles(std::vector<TMonth> months, int startDay, const std::vector<TMonth>& keep,
                                           TMonthLog::TKept& kept, TSessionSink* also, const std::string& connection,
                                           TNames* seen) {
  std::sort(months.begin(), months.end());
  std::map<TDateTime, TCycleSummary> table;
  // A month's first and last day find every cycle it touches: two with start day 10, the same one
  // twice with start day 1, where emplace keeps a single entry.
  auto cyclesOf = [startDay](TMonth m) {
    return std::vector<TCycle>{CycleOf(DayOf(m, 1), startDay), CycleOf(DayOf(m, DaysIn(m)), startDay)};
  };
  // Filled before the reading, as the sink adds only to entries that exist; a cycle without
  // sessions thus still appears in the result.
  for (const TMonth& m : months)
    for (const TCycle& c : cyclesOf(m)) table.emplace(c.Start, TCycleSummary{c, {}, {}});
  TCycleTable sink(table, startDay, also, connection, seen);
  std::map<TMonth, std::string> errors;
  kept = TMonthLog::ReadAll(months, keep, sink, errors);
  // A month that failed marks both cycles it touches, since either total may lack its sessions.
  // Where two months of one cycle failed, the later one's text stays.
  for (const auto& [m, error] : errors)
    for (const TCycle& c : cyclesOf(m)) table[c.Start].Error = error;
  std::vector<TCycleSummary> result;
  for (auto& [start, summary] : table) result.push_back(std::move(summary));
  return result;
}
