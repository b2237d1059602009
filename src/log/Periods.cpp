#include "log/Periods.h"

#include <algorithm>

#include "log/SessionsCsv.h"

TPeriodSessions TPeriodSessions::OfLog(std::shared_ptr<const TMonthLog> log, TMonth month) {
  TPeriodSessions p;
  p.months_ = {month};
  p.logs_ = {log};
  for (int i = 0; i < log->SessionCount(); ++i) p.picks_.push_back(static_cast<std::uint32_t>(i) * 2);
  p.minutes_ = log->MinutesPerDay();
  for (std::size_t d = 1; d <= p.minutes_.size(); ++d) p.days_.push_back(static_cast<int>(d));
  return p;
}

TPeriodSessions TPeriodSessions::OfMonth(TMonth month) {
  return OfLog(std::make_shared<const TMonthLog>(TMonthLog::Read(month)), month);
}

TPeriodSessions TPeriodSessions::OfCycle(const TCycle& cycle) {
  return FromLogs(cycle, TMonthLog::ReadMonths({FirstMonthOf(cycle), LastMonthOf(cycle)}));
}

TPeriodSessions TPeriodSessions::OfCycle(const TCycle& cycle, const TMonthLog::TKept& kept,
                                         const std::vector<TMonth>& folder) {
  std::vector<std::shared_ptr<const TMonthLog>> logs;
  for (const TMonth& m : {FirstMonthOf(cycle), LastMonthOf(cycle)}) {
    const auto it = kept.find(m);
    if (it != kept.end())
      logs.push_back(it->second);
    else if (std::find(folder.begin(), folder.end(), m) == folder.end())
      logs.push_back(nullptr);
    else
      return OfCycle(cycle);  // not read whole
  }
  return FromLogs(cycle, std::move(logs));
}

TPeriodSessions TPeriodSessions::FromLogs(const TCycle& cycle, std::vector<std::shared_ptr<const TMonthLog>> logs) {
  TPeriodSessions p;
  const TMonth first = FirstMonthOf(cycle), last = LastMonthOf(cycle);
  p.months_ = {first, last};
  p.logs_ = std::move(logs);
  for (TDateTime day = cycle.Start; day < cycle.End; day += 1) {
    const TDateTimeParts d = DecodeDateTime(day);
    const auto& log = p.logs_[TMonth{d.Year, d.Month} == first ? 0 : 1];
    p.minutes_.push_back(log ? log->MinutesPerDay()[static_cast<std::size_t>(d.Day - 1)] : 0);
    p.days_.push_back(d.Day);
  }
  for (std::uint32_t which = 0; which < 2; ++which) {
    const TMonthLog* log = p.logs_[which].get();
    if (log == nullptr) continue;
    for (int i = 0; i < log->SessionCount(); ++i) {
      const TLogSession s = log->SessionTimes(i);
      if (s.SecondPart) continue;  // shown whole with its first part
      const bool in = s.Counts ? InPeriod(s.Start, s.End, cycle.Start, cycle.End)
                               : s.HasStart && InPeriod(s.Start, s.Start, cycle.Start, cycle.End);
      if (in) p.picks_.push_back(static_cast<std::uint32_t>(i) * 2 + which);
    }
  }
  return p;
}

TPeriodSessions::TRow TPeriodSessions::Row(int row) const {
  const std::uint32_t pick = picks_[static_cast<std::size_t>(row)];
  const std::size_t which = pick % 2;
  const TMonthLog& log = *logs_[which];
  const int i = static_cast<int>(pick / 2);
  TRow r{log.Session(i), months_[which], i + 1 == log.SessionCount() && log.EndsWithUnclosedConnect()};
  TLogSession& s = r.Session;
  // Whole where the next month is shown too.
  if (s.ToMonthEnd && which + 1 < logs_.size() && logs_[which + 1] != nullptr) {
    s.EndStamp = s.AcrossStamp;
    s.End = s.Across;
  }
  return r;
}
