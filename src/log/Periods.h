// The session lists the history shows: a month's, or a billing cycle's
// over the month logs it spans, each log read once. A session across the
// turn of the month is one row, whole, where the period holds both its
// months; else the part of it in the month shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "log/Cycle.h"
#include "log/MonthLog.h"

class TPeriodSessions {
 public:
  // Raises EInOutError when a log cannot be read.
  // With `connection`, only the sessions it carried, and their minutes.
  static TPeriodSessions OfMonth(TMonth month, const std::string& connection = {});
  // A missing log holds no session.
  static TPeriodSessions OfCycle(const TCycle& cycle, const std::string& connection = {});
  // From the logs read already, when they hold every log of the cycle that
  // `folder` names; else read.
  static TPeriodSessions OfCycle(const TCycle& cycle, const TMonthLog::TKept& kept, const std::vector<TMonth>& folder,
                                 const std::string& connection = {});
  // From a log read already.
  static TPeriodSessions OfLog(std::shared_ptr<const TMonthLog> log, TMonth month, const std::string& connection = {});

  int Count() const { return whole_ ? logs_[0]->SessionCount() : static_cast<int>(picks_.size()); }
  // The session of a row as the history shows it: the stamps' text as
  // written, its start and end (midnight where only its part shows).
  struct TRow {
    TLogSession Session;
    TMonth Month;   // the log it is in
    bool LastOfLog;  // the last session of a log whose last line is a connect line
  };
  TRow Row(int row) const;
  // Minutes online per day of the period, and each day's day of the month.
  std::vector<double> MinutesPerDay() const { return minutes_; }
  std::vector<int> Days() const { return days_; }

 private:
  static TPeriodSessions FromLogs(const TCycle& cycle, std::vector<std::shared_ptr<const TMonthLog>> logs,
                                  const std::string& connection);
  std::vector<TMonth> months_;
  std::vector<std::shared_ptr<const TMonthLog>> logs_;  // null for a missing log
  std::vector<std::uint32_t> picks_;  // session index * 2 + log
  bool whole_ = false;  // every session of the one log, in place of picks_
  std::vector<double> minutes_;
  std::vector<int> days_;
};
