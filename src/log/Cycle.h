// The access plan's allowance: the hours a billing cycle may use, the day
// of the month the cycle starts and the share at which the user is warned,
// kept per user in the registry; and the cycle's time online, read from the
// month logs it spans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/MonthLog.h"
#include "log/LogFormat.h"
#include "vcl/SysUtils.h"

struct TLimitSettings {
  int Hours = 0;         // per cycle; 0 is no limit
  int StartDay = 1;      // 1..28
  int WarnPercent = 80;  // 1..100
  // Hang up the counted connections once the whole allowance is used.
  bool HangUp = false;
  // The connection whose sessions count, by name; empty for all ("Todas").
  std::string Connection = {};
  bool operator==(const TLimitSettings&) const = default;
};

// HKEY_CURRENT_USER, so that no administrator rights are needed.
inline constexpr const char* kSettingsKey = "Software\\Tovri\\Linkhora";

// Limits of what the settings take; anything else reads as the default.
inline constexpr int kMaxLimitHours = 744;  // a 31-day month, every hour of it
inline constexpr int kMaxStartDay = 28;     // a day every month has

// A missing key or value, a value of another type or out of range reads as
// its default, without a word.
TLimitSettings ReadLimitSettings();
// Raises ERegistryException when a value cannot be written, the values
// written before it put back.
void WriteLimitSettings(const TLimitSettings& settings);

// One billing cycle: from the start day at 00:00:00 up to (not including)
// the same day of the next month.
struct TCycle {
  TDateTime Start = 0;
  TDateTime End = 0;
  bool operator==(const TCycle&) const = default;
};

// The cycle `when` falls in, for cycles starting on `startDay` (1..28).
TCycle CycleOf(TDateTime when, int startDay);
TCycle PreviousCycle(const TCycle& cycle);
TCycle NextCycle(const TCycle& cycle);
// "15/11 a 14/12": its first and last day.
std::string CycleCaption(const TCycle& cycle);
// The month logs a cycle spans: one for cycles starting on the 1st, else two.
TMonth FirstMonthOf(const TCycle& cycle);
TMonth LastMonthOf(const TCycle& cycle);

// The minutes online within the cycle from the closed sessions of its month
// logs, each session cut at the cycle's bounds (a session across the turn of
// the month counts in both months, as the history shows it). A missing log
// adds nothing; a line that does not read is passed over, as the history
// does. Raises EInOutError when a log is there but cannot be read.
// Only the sessions of connection `counted` where it is not empty.
double CycleMinutes(const TCycle& cycle, const std::string& counted = {});

// The minutes of the span [from, to) that lie within the cycle.
double MinutesWithin(const TCycle& cycle, TDateTime from, TDateTime to);

// What the history's list shows of a cycle: its sessions (each counted in
// the cycle it began in, one across the turn of the month once), the
// minutes within it, and the longest session that began in it, whole.
struct TCycleSummary {
  TCycle Cycle;
  TMonthSummary Summary;
  std::string Error;  // why a log it spans could not be read; empty when all could
};
// The cycles that the month logs of `months` touch, oldest first, from one
// reading of each log with nothing kept.
std::vector<TCycleSummary> SummarizeCycles(std::vector<TMonth> months, int startDay);
// The same, keeping the sessions of the months of `keep` from that reading
// (as TMonthLog::ReadAll); `also`, when given, is handed every session of
// the reading too. With `connection`, only its sessions count; `seen` gets
// every name the logs read name.
std::vector<TCycleSummary> SummarizeCycles(std::vector<TMonth> months, int startDay, const std::vector<TMonth>& keep,
                                           TMonthLog::TKept& kept, TSessionSink* also = nullptr,
                                           const std::string& connection = {}, TNames* seen = nullptr);
