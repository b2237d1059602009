// What the history keeps of a month's log: a few bytes a session.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "log/MonthLog.h"

namespace {
enum : std::uint8_t {
  kCounts = 1,
  kHasStart = 2,
  kHasEnd = 4,
  kFromMonthStart = 8,
  kToMonthEnd = 16,
  kTextKept = 32,
  kSecondPart = 64,
};

// A stamp in the shape TimeStamp writes with the separators in force: read,
// it is written again to the same text.
bool WrittenAsTimeStamp(const TStamp& stamp) {
  if (stamp.size != 19) return false;
  const char* s = stamp.data();
  static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  for (int i : kDigits)
    if (s[i] < '0' || s[i] > '9') return false;
  const char ds = FormatSettings.DateSeparator;
  const char ts = FormatSettings.TimeSeparator;
  return s[2] == ds && s[5] == ds && s[10] == ' ' && s[13] == ts && s[16] == ts;
}

TStamp StampText(const std::string& text) {
  TStamp stamp;
  stamp.size = std::min<std::size_t>(text.size(), 19);
  std::memcpy(stamp.text.data(), text.data(), stamp.size);
  return stamp;
}
}  // namespace

class TMonthLog::TKeeper final : public TSessionSink {
 public:
  TKeeper(TMonthLog& log, TMonth month) : log_(log) {
    const int days = DaysIn(month);
    log_.perDay_.assign(static_cast<std::size_t>(days), 0.0);
    if (days > 0) {
      first_ = FirstDayOf(month);
      last_ = first_ + days;
    }
  }

  void Counted(const TLogSession& s) override {
    log_.minutes_ += s.Minutes;
    log_.longest_ = std::max(log_.longest_, s.End - s.Start);
    Keep(s);
    AddToDays(s);
  }
  void Unclosed(const TLogSession& s) override { Keep(s); }
  void End(TMonth, bool endsUnclosed) override { log_.endsUnclosed_ = endsUnclosed; }

 private:
  void Keep(const TLogSession& s) {
    std::uint8_t flags = (s.Counts ? kCounts : 0) | (s.HasStart ? kHasStart : 0) | (s.HasEnd ? kHasEnd : 0) |
                         (s.FromMonthStart ? kFromMonthStart : 0) | (s.ToMonthEnd ? kToMonthEnd : 0) | (s.SecondPart ? kSecondPart : 0);
    const bool startAsWritten = s.FromMonthStart || (s.HasStart && WrittenAsTimeStamp(s.StartStamp));
    const bool endAsWritten = !s.HasEnd || s.ToMonthEnd || WrittenAsTimeStamp(s.EndStamp);
    if (!startAsWritten || !endAsWritten) {
      flags |= kTextKept;
      log_.texts_[static_cast<int>(log_.rows_.size())] = {s.StartStamp, s.EndStamp};
    }
    if (s.FromMonthStart || s.ToMonthEnd)
      log_.across_[static_cast<int>(log_.rows_.size())] = {s.AcrossStamp, s.Across};
    log_.rows_.push_back(TRow{s.Start, s.End, flags});
  }

  void AddToDays(const TLogSession& s) {
    std::vector<double>& perDay = log_.perDay_;
    if (perDay.empty() || s.End <= s.Start) return;
    const double from = std::max(s.Start, first_);
    const double to = std::min(s.End, last_);
    for (double day = std::floor(from); day < to; day += 1) {
      const double a = std::max(from, day);
      const double b = std::min(to, day + 1);
      if (b <= a) continue;
      const auto index = static_cast<std::size_t>(day - first_);
      if (index < perDay.size()) perDay[index] += (b - a) / kDaysPerMinute;
    }
  }

  TMonthLog& log_;
  double first_ = 0;
  double last_ = 0;
};

TMonthLog TMonthLog::Read(TMonth month) {
  TMonthLog log;
  TKeeper keeper(log, month);
  ReadSessions(month, TReadMode::Lenient, keeper);
  return log;
}

namespace {
// Each month's sessions to its own keeper.
class TByMonth final : public TSessionSink {
 public:
  std::vector<std::pair<TMonth, TSessionSink*>> keepers;
  void Counted(const TLogSession& s) override {
    if (TSessionSink* k = Of(s.Month)) k->Counted(s);
  }
  void Unclosed(const TLogSession& s) override {
    if (TSessionSink* k = Of(s.Month)) k->Unclosed(s);
  }
  void End(TMonth month, bool endsUnclosed) override {
    if (TSessionSink* k = Of(month)) k->End(month, endsUnclosed);
  }

 private:
  TSessionSink* Of(TMonth month) const {
    for (const auto& [m, k] : keepers)
      if (m == month) return k;
    return nullptr;
  }
};
}  // namespace

std::vector<std::shared_ptr<const TMonthLog>> TMonthLog::ReadMonths(const std::vector<TMonth>& months) {
  std::vector<std::shared_ptr<TMonthLog>> logs;
  std::vector<std::unique_ptr<TKeeper>> keepers;
  TByMonth sink;
  for (const TMonth& m : months) {
    if (!FileExists(MonthLogName(m))) {
      logs.push_back(nullptr);
      continue;
    }
    logs.push_back(std::make_shared<TMonthLog>());
    keepers.push_back(std::make_unique<TKeeper>(*logs.back(), m));
    sink.keepers.emplace_back(m, keepers.back().get());
  }
  TLogReading reading(TReadMode::Lenient, sink);
  for (std::size_t i = 0; i < months.size(); ++i)
    if (logs[i] != nullptr) reading.Read(months[i]);
  reading.Finish();
  return {logs.begin(), logs.end()};
}

namespace {
// Every month's figures, and one month's sessions to its keeper.
class TRowsSink final : public TSessionSink {
 public:
  TRowsSink(TMonthLog::TRows& rows, TMonth keep, TSessionSink* keeper) : rows_(rows), keep_(keep), keeper_(keeper) {}
  void Counted(const TLogSession& s) override {
    TMonthSummary& row = rows_.Summaries[s.Month];
    ++row.Sessions;
    row.Minutes += s.Minutes;
    row.Longest = std::max(row.Longest, s.End - s.Start);
    if (s.Month == keep_ && keeper_ != nullptr) keeper_->Counted(s);
  }
  void Unclosed(const TLogSession& s) override {
    ++rows_.Summaries[s.Month].Sessions;
    if (s.Month == keep_ && keeper_ != nullptr) keeper_->Unclosed(s);
  }
  void End(TMonth month, bool endsUnclosed) override {
    if (month == keep_ && keeper_ != nullptr) keeper_->End(month, endsUnclosed);
  }

 private:
  TMonthLog::TRows& rows_;
  TMonth keep_;
  TSessionSink* keeper_;
};
}  // namespace

TMonthLog::TRows TMonthLog::ReadRows(std::vector<TMonth> months, TMonth keep) {
  std::sort(months.begin(), months.end());
  TRows rows;
  auto kept = std::make_shared<TMonthLog>();
  TKeeper keeper(*kept, keep);
  const bool keeping = std::find(months.begin(), months.end(), keep) != months.end();
  TRowsSink sink(rows, keep, keeping ? &keeper : nullptr);
  TLogReading reading(TReadMode::Lenient, sink);
  for (const TMonth& m : months) {
    rows.Summaries[m];
    try {
      reading.Read(m);
    } catch (const Exception& e) {
      rows.Summaries.erase(m);
      rows.Errors[m] = e.Message();
    }
  }
  reading.Finish();
  if (keeping && rows.Errors.count(keep) == 0) rows.Kept = kept;
  return rows;
}

TMonthSummary TMonthLog::Summary() const { return TMonthSummary{SessionCount(), minutes_, longest_}; }

TLogSession TMonthLog::SessionTimes(int index) const {
  TLogSession s;
  if (index < 0 || index >= SessionCount()) return s;
  if (const auto it = across_.find(index); it != across_.end()) s.Across = it->second.second;
  const TRow& row = rows_[static_cast<std::size_t>(index)];
  s.Start = row.Start;
  s.End = row.End;
  s.Counts = (row.Flags & kCounts) != 0;
  s.HasStart = (row.Flags & kHasStart) != 0;
  s.HasEnd = (row.Flags & kHasEnd) != 0;
  s.FromMonthStart = (row.Flags & kFromMonthStart) != 0;
  s.ToMonthEnd = (row.Flags & kToMonthEnd) != 0;
  s.SecondPart = (row.Flags & kSecondPart) != 0;
  if (s.Counts) s.Minutes = std::max(0.0, (s.End - s.Start) / kDaysPerMinute);
  return s;
}

TLogSession TMonthLog::Session(int index) const {
  TLogSession s = SessionTimes(index);
  if (index < 0 || index >= SessionCount()) return s;
  if (const auto it = across_.find(index); it != across_.end()) s.AcrossStamp = it->second.first;
  if ((rows_[static_cast<std::size_t>(index)].Flags & kTextKept) != 0) {
    const auto& texts = texts_.at(index);
    s.StartStamp = texts.first;
    s.EndStamp = texts.second;
  } else {
    if (!s.FromMonthStart) s.StartStamp = StampText(TimeStamp(s.Start));
    if (s.HasEnd) s.EndStamp = StampText(TimeStamp(s.End));
  }
  return s;
}

