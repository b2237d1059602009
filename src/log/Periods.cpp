#include "log/Periods.h"

#include <algorithm>

#include "log/LimitStop.h"
#include "log/SessionsCsv.h"

TPeriodSessions TPeriodSessions::OfLog(std::shared_ptr<const TMonthLog> log, TMonth month,
                                       const std::string& connection) {
  TPeriodSessions p;
  p.months_ = {month};
  p.logs_ = {log};
  p.whole_ = connection.empty();
  if (!p.whole_)
    for (int i = 0; i < log->SessionCount(); ++i)
      if (SessionCounts(connection, log->NamesOf(i))) p.picks_.push_back(static_cast<std::uint32_t>(i) * 2);
  p.minutes_ = log->MinutesPerDay(connection);
  for (std::size_t d = 1; d <= p.minutes_.size(); ++d) p.days_.push_back(static_cast<int>(d));
  return p;
}

TPeriodSessions TPeriodSessions::OfMonth(TMonth month, const std::string& connection) {
  return OfLog(std::make_shared<const TMonthLog>(TMonthLog::Read(month)), month, connection);
}

TPeriodSessions TPeriodSessions::OfCycle(const TCycle& cycle, const std::string& connection) {
  return FromLogs(cycle, TMonthLog::ReadMonths({FirstMonthOf(cycle), LastMonthOf(cycle)}), connection);
}

TPeriodSessions TPeriodSessions::OfCycle(const TCycle& cycle, const TMonthLog::TKept& kept,
                                         const std::vector<TMonth>& folder, const std::string& connection) {
  std::vector<std::shared_ptr<const TMonthLog>> logs;
  for (const TMonth& m : {FirstMonthOf(cycle), LastMonthOf(cycle)}) {
    const auto it = kept.find(m);
    if (it != kept.end())
      logs.push_back(it->second);
    else if (std::find(folder.begin(), folder.end(), m) == folder.end())
      logs.push_back(nullptr);
    else
      return OfCycle(cycle, connection);  // not read whole
  }
  return FromLogs(cycle, std::move(logs), connection);
}

TPeriodSessions TPeriodSessions::FromLogs(const TCycle& cycle, std::vector<std::shared_ptr<const TMonthLog>> logs,
                                          const std::string& connection) {
  TPeriodSessions p;
  const TMonth first = FirstMonthOf(cycle), last = LastMonthOf(cycle);
  p.months_ = {first, last};
  p.logs_ = std::move(logs);
  std::vector<double> perDay[2];
  for (std::size_t which = 0; which < 2; ++which)
    if (p.logs_[which]) perDay[which] = p.logs_[which]->MinutesPerDay(connection);
  for (TDateTime day = cycle.Start; day < cycle.End; day += 1) {
    const TDateTimeParts d = DecodeDateTime(day);
    const std::size_t which = TMonth{d.Year, d.Month} == first ? 0 : 1;
    const auto index = static_cast<std::size_t>(d.Day - 1);
    p.minutes_.push_back(index < perDay[which].size() ? perDay[which][index] : 0);
    p.days_.push_back(d.Day);
  }
  for (std::uint32_t which = 0; which < 2; ++which) {
    const TMonthLog* log = p.logs_[which].get();
    if (log == nullptr) continue;
    for (int i = 0; i < log->SessionCount(); ++i) {
      const TLogSession s = log->SessionTimes(i);
      if (s.SecondPart) continue;  // shown whole with its first part
      if (!SessionCounts(connection, log->NamesOf(i))) continue;
      const bool in = s.Counts ? InPeriod(s.Start, s.End, cycle.Start, cycle.End)
                               : s.HasStart && InPeriod(s.Start, s.Start, cycle.Start, cycle.End);
      if (in) p.picks_.push_back(static_cast<std::uint32_t>(i) * 2 + which);
    }
  }
  return p;
}

TPeriodSessions::TRow TPeriodSessions::Row(int row) const {
  const std::uint32_t pick = whole_ ? static_cast<std::uint32_t>(row) * 2 : picks_[static_cast<std::size_t>(row)];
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
