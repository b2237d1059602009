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
// Each kept month's sessions to its keeper, and everything to the sink.
class TKeeping final : public TSessionSink {
 public:
  explicit TKeeping(TSessionSink& sink) : sink_(sink) {}
  std::vector<std::pair<TMonth, TSessionSink*>> keepers;
  void Counted(const TLogSession& s) override {
    sink_.Counted(s);
    if (TSessionSink* k = Of(s.Month)) k->Counted(s);
  }
  void Unclosed(const TLogSession& s) override {
    sink_.Unclosed(s);
    if (TSessionSink* k = Of(s.Month)) k->Unclosed(s);
  }
  void PassedOver(int number, std::string_view text) override { sink_.PassedOver(number, text); }
  void End(TMonth month, bool endsUnclosed) override {
    sink_.End(month, endsUnclosed);
    if (TSessionSink* k = Of(month)) k->End(month, endsUnclosed);
  }

 private:
  TSessionSink* Of(TMonth month) const {
    for (const auto& [m, k] : keepers)
      if (m == month) return k;
    return nullptr;
  }
  TSessionSink& sink_;
};

// Every month's figures, as SummarizeMonth gives them.
class TRowsSink final : public TSessionSink {
 public:
  explicit TRowsSink(TMonthLog::TRows& rows) : rows_(rows) {}
  void Counted(const TLogSession& s) override {
    TMonthSummary& row = rows_.Summaries[s.Month];
    ++row.Sessions;
    row.Minutes += s.Minutes;
    row.Longest = std::max(row.Longest, s.End - s.Start);
  }
  void Unclosed(const TLogSession& s) override { ++rows_.Summaries[s.Month].Sessions; }

 private:
  TMonthLog::TRows& rows_;
};
}  // namespace

TMonthLog::TKept TMonthLog::ReadAll(std::vector<TMonth> months, const std::vector<TMonth>& keep, TSessionSink& sink,
                                    std::map<TMonth, std::string>& errors) {
  std::sort(months.begin(), months.end());
  std::map<TMonth, std::shared_ptr<TMonthLog>> logs;
  std::vector<std::unique_ptr<TKeeper>> keepers;
  TKeeping keeping(sink);
  for (const TMonth& m : keep) {
    if (logs.count(m) != 0 || std::find(months.begin(), months.end(), m) == months.end()) continue;
    logs[m] = std::make_shared<TMonthLog>();
    keepers.push_back(std::make_unique<TKeeper>(*logs[m], m));
    keeping.keepers.emplace_back(m, keepers.back().get());
  }
  TLogReading reading(TReadMode::Lenient, keeping);
  for (const TMonth& m : months) {
    try {
      reading.Read(m);
    } catch (const Exception& e) {
      errors[m] = e.Message();
    }
  }
  reading.Finish();
  TKept kept;
  for (auto& [m, log] : logs)
    if (errors.count(m) == 0) kept[m] = std::move(log);
  return kept;
}

TMonthLog::TRows TMonthLog::ReadRows(std::vector<TMonth> months, TMonth keep) {
  TRows rows;
  for (const TMonth& m : months) rows.Summaries[m];
  TRowsSink sink(rows);
  TKept kept = ReadAll(months, {keep}, sink, rows.Errors);
  for (const auto& [m, error] : rows.Errors) rows.Summaries.erase(m);
  if (auto it = kept.find(keep); it != kept.end()) rows.Kept = it->second;
  return rows;
}

std::vector<std::shared_ptr<const TMonthLog>> TMonthLog::ReadMonths(const std::vector<TMonth>& months) {
  class TNone final : public TSessionSink {
    void Counted(const TLogSession&) override {}
  } none;
  std::vector<TMonth> present;
  for (const TMonth& m : months)
    if (FileExists(MonthLogName(m))) present.push_back(m);
  std::map<TMonth, std::string> errors;
  const TKept kept = ReadAll(present, present, none, errors);
  if (!errors.empty()) throw Exception(errors.begin()->second);
  std::vector<std::shared_ptr<const TMonthLog>> logs;
  for (const TMonth& m : months) {
    const auto it = kept.find(m);
    logs.push_back(it != kept.end() ? it->second : nullptr);
  }
  return logs;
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

