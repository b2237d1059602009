// What the history keeps of a month's log: a few bytes a session.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "log/LimitStop.h"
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

TStamp StampText(const std::string& text) {
  TStamp stamp;
  stamp.size = std::min<std::size_t>(text.size(), 19);
  std::memcpy(stamp.text.data(), text.data(), stamp.size);
  return stamp;
}
}  // namespace

std::pair<std::size_t, int> TMonthLog::TRows17::At(int index) const {
  constexpr int kDoubling = kFirst * ((kLast / kFirst) - 1);  // the sessions of the growing blocks
  if (index < kDoubling) {
    const auto block = static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(index / kFirst + 1)) - 1);
    return {block, index - kFirst * ((1 << block) - 1)};
  }
  return {8 + static_cast<std::size_t>((index - kDoubling) / kLast), (index - kDoubling) % kLast};
}

const TMonthLog::TRow& TMonthLog::TRows17::Row(int index) const {
  const auto [block, offset] = At(index);
  return reinterpret_cast<const TRow*>(blocks_[block].get())[offset];
}

std::uint8_t TMonthLog::TRows17::Flags(int index) const {
  const auto [block, offset] = At(index);
  return blocks_[block][static_cast<std::size_t>(BlockSize(block)) * sizeof(TRow) + static_cast<std::size_t>(offset)];
}

void TMonthLog::TRows17::NewBlock() {
  const std::size_t n = static_cast<std::size_t>(BlockSize(blocks_.size()));
  // operator new[] of unsigned char is aligned for a double.
  blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(n * (sizeof(TRow) + 1)));
  capacity_ += static_cast<int>(n);
  nextRow_ = blocks_.back().get();
  nextFlags_ = nextRow_ + n * sizeof(TRow);
}

void TMonthLog::TRows17::Push(const TRow& row, std::uint8_t flags) {
  if (size_ == capacity_) NewBlock();
  std::memcpy(nextRow_, &row, sizeof(TRow));
  nextRow_ += sizeof(TRow);
  *nextFlags_++ = flags;
  ++size_;
}

class TMonthLog::TKeeper final : public TSessionSink {
 public:
  TKeeper(TMonthLog& log, TMonth month) : log_(log) {
    const int days = DaysIn(month);
    log_.perDay_.assign(static_cast<std::size_t>(days), 0.0);
    if (days > 0) {
      first_ = FirstDayOf(month);
      last_ = first_ + days;
    }
    log_.first_ = first_;
  }

  void Counted(const TLogSession& s) override {
    log_.counted_.AddCounted(s);
    Keep(s);
    AddToDays(s);
  }
  void Unclosed(const TLogSession& s) override { Keep(s); }
  void End(TMonth, bool endsUnclosed) override { log_.endsUnclosed_ = endsUnclosed; }
  bool TakesWrittenText() const override { return false; }

 private:
  void Keep(const TLogSession& s) {
    std::uint8_t flags = (s.Counts ? kCounts : 0) | (s.HasStart ? kHasStart : 0) | (s.HasEnd ? kHasEnd : 0) |
                         (s.FromMonthStart ? kFromMonthStart : 0) | (s.ToMonthEnd ? kToMonthEnd : 0) | (s.SecondPart ? kSecondPart : 0);
    const bool startAsWritten = s.FromMonthStart || (s.HasStart && s.StartWritten);
    const bool endAsWritten = !s.HasEnd || s.ToMonthEnd || s.EndWritten;
    if (!startAsWritten || !endAsWritten) {
      flags |= kTextKept;
      log_.texts_[log_.rows_.Size()] = {s.StartStamp, s.EndStamp};
    }
    if (s.FromMonthStart || s.ToMonthEnd)
      log_.across_[log_.rows_.Size()] = {s.AcrossStamp, s.Across};
    KeepNames(s.Names);
    log_.rows_.Push(TRow{s.Start, s.End}, flags);
  }

  void KeepNames(const TNames& names) {
    auto& kept = log_.names_;
    if (names.empty()) {
      if (!kept.empty()) kept.push_back(0);
      return;
    }
    auto& sets = log_.nameSets_;
    // The last set first: a log's sessions are nearly always one connection's.
    std::size_t set = lastSet_ < sets.size() && sets[lastSet_] == names ? lastSet_ : sets.size();
    for (std::size_t i = 0; set == sets.size() && i < sets.size(); ++i)
      if (sets[i] == names) set = i;
    if (set == sets.size()) {
      if (sets.size() == 0xFFFF) return KeepNames({});  // beyond what a log holds
      sets.push_back(names);
    }
    lastSet_ = set;
    kept.resize(static_cast<std::size_t>(log_.rows_.Size()), 0);
    kept.push_back(static_cast<std::uint16_t>(set + 1));
  }

  void AddToDays(const TLogSession& s) {
    std::vector<double>& perDay = log_.perDay_;
    if (perDay.empty() || s.End <= s.Start) return;
    const double from = std::max(s.Start, first_);
    const double to = std::min(s.End, last_);
    if (!(from < to)) return;
    // The day `from` falls in, found from the last session's (a log goes
    // in order): the same as floor(from), which costs the x87 two changes
    // of its rounding mode, as a day's index does.
    while (day_ > 0 && first_ + day_ > from) --day_;
    while (first_ + (day_ + 1) <= from) ++day_;
    auto index = static_cast<std::size_t>(day_);
    for (double day = first_ + day_; day < to; day += 1, ++index) {
      const double a = std::max(from, day);
      const double b = std::min(to, day + 1);
      if (b <= a) continue;
      if (index < perDay.size()) perDay[index] += (b - a) / kDaysPerMinute;
    }
  }

  TMonthLog& log_;
  double first_ = 0;
  double last_ = 0;
  int day_ = 0;  // the day of the month the last session began in, 0-based
  std::size_t lastSet_ = 0;  // the names' set of the session before
};

TMonthLog TMonthLog::Read(TMonth month) {
  TMonthLog log;
  TKeeper keeper(log, month);
  ReadSessions(month, TReadMode::Lenient, keeper);
  return log;
}

namespace {
// Each kept month's sessions to its keeper (of its own final class, called
// directly), and everything to the sink.
template <class Keeper>
class TKeeping final : public TSessionSink {
 public:
  explicit TKeeping(TSessionSink& sink) : sink_(sink) {}
  std::vector<std::pair<TMonth, Keeper*>> keepers;
  void Counted(const TLogSession& s) override {
    sink_.Counted(s);
    if (Keeper* k = Of(s.Month)) k->Counted(s);
  }
  void Unclosed(const TLogSession& s) override {
    sink_.Unclosed(s);
    if (Keeper* k = Of(s.Month)) k->Unclosed(s);
  }
  void PassedOver(int number, std::string_view text) override { sink_.PassedOver(number, text); }
  bool TakesWrittenText() const override { return sink_.TakesWrittenText(); }
  void End(TMonth month, bool endsUnclosed) override {
    sink_.End(month, endsUnclosed);
    if (Keeper* k = Of(month)) k->End(month, endsUnclosed);
  }

 private:
  Keeper* Of(TMonth month) const {
    for (const auto& [m, k] : keepers)
      if (m == month) return k;
    return nullptr;
  }
  TSessionSink& sink_;
};

// Every month's figures, as SummarizeMonth gives them.
class TRowsSink final : public TSessionSink {
 public:
  TRowsSink(TMonthLog::TRows& rows, TSessionSink* also, const std::string& connection)
      : rows_(rows), also_(also), connection_(connection) {}
  // `also` is handed every session, whichever connection the rows count.
  void Counted(const TLogSession& s) override {
    if (also_ != nullptr) also_->Counted(s);
    Seen(s.Names);
    if (!SessionCounts(connection_, s.Names)) return;
    Of(s.Month).AddCounted(s);
  }
  void Unclosed(const TLogSession& s) override {
    if (also_ != nullptr) also_->Unclosed(s);
    Seen(s.Names);
    if (SessionCounts(connection_, s.Names)) ++Of(s.Month).Sessions;
  }
  void PassedOver(int number, std::string_view text) override {
    if (also_ != nullptr) also_->PassedOver(number, text);
  }
  void End(TMonth month, bool endsUnclosed) override {
    if (also_ != nullptr) also_->End(month, endsUnclosed);
  }
  bool TakesWrittenText() const override { return also_ != nullptr && also_->TakesWrittenText(); }

 private:
  void Seen(const TNames& names) {
    for (const std::string& name : names)
      if (std::find(rows_.Connections.begin(), rows_.Connections.end(), name) == rows_.Connections.end())
        rows_.Connections.push_back(name);
  }
  // The month of the session before, without a search: a log's sessions come together.
  TMonthSummary& Of(TMonth month) {
    if (last_ == nullptr || !(lastMonth_ == month)) {
      last_ = &rows_.Summaries[month];
      lastMonth_ = month;
    }
    return *last_;
  }
  TMonthLog::TRows& rows_;
  TSessionSink* also_;
  std::string connection_;
  TMonthSummary* last_ = nullptr;
  TMonth lastMonth_{};
};
}  // namespace

TMonthLog::TKept TMonthLog::ReadAll(std::vector<TMonth> months, const std::vector<TMonth>& keep, TSessionSink& sink,
                                    std::map<TMonth, std::string>& errors) {
  std::sort(months.begin(), months.end());
  std::map<TMonth, std::shared_ptr<TMonthLog>> logs;
  std::vector<std::unique_ptr<TKeeper>> keepers;
  TKeeping<TKeeper> keeping(sink);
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

TMonthLog::TRows TMonthLog::ReadRows(std::vector<TMonth> months, TMonth keep, TSessionSink* also,
                                     const std::string& connection) {
  TRows rows;
  for (const TMonth& m : months) rows.Summaries[m];
  TRowsSink sink(rows, also, connection);
  TKept kept = ReadAll(months, {keep}, sink, rows.Errors);
  for (const auto& [m, error] : rows.Errors) rows.Summaries.erase(m);
  if (auto it = kept.find(keep); it != kept.end()) rows.Kept = it->second;
  return rows;
}

std::vector<std::shared_ptr<const TMonthLog>> TMonthLog::ReadMonths(const std::vector<TMonth>& months) {
  class TNone final : public TSessionSink {
    void Counted(const TLogSession&) override {}
    bool TakesWrittenText() const override { return false; }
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

TMonthSummary TMonthLog::Summary() const { return TMonthSummary{SessionCount(), counted_.Minutes, counted_.Longest}; }

TLogSession TMonthLog::SessionTimes(int index) const {
  TLogSession s;
  if (index < 0 || index >= SessionCount()) return s;
  if (const auto it = across_.find(index); it != across_.end()) s.Across = it->second.second;
  const TRow& row = rows_.Row(index);
  s.Start = row.Start;
  s.End = row.End;
  const std::uint8_t flags = rows_.Flags(index);
  s.Counts = (flags & kCounts) != 0;
  s.HasStart = (flags & kHasStart) != 0;
  s.HasEnd = (flags & kHasEnd) != 0;
  s.FromMonthStart = (flags & kFromMonthStart) != 0;
  s.ToMonthEnd = (flags & kToMonthEnd) != 0;
  s.SecondPart = (flags & kSecondPart) != 0;
  if (s.Counts) CountMinutes(s);
  return s;
}

const TNames& TMonthLog::NamesOf(int index) const {
  static const TNames none;
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size() || names_[static_cast<std::size_t>(index)] == 0)
    return none;
  return nameSets_[names_[static_cast<std::size_t>(index)] - 1u];
}

std::vector<double> TMonthLog::MinutesPerDay(const std::string& connection) const {
  if (connection.empty()) return perDay_;
  std::vector<double> perDay(perDay_.size(), 0.0);
  const double last = first_ + static_cast<double>(perDay.size());
  for (int i = 0; i < SessionCount(); ++i) {
    const TRow& row = rows_.Row(i);
    if ((rows_.Flags(i) & kCounts) == 0 || row.End <= row.Start || !SessionCounts(connection, NamesOf(i))) continue;
    const double from = std::max(row.Start, first_), to = std::min(row.End, last);
    for (double day = std::floor(from); day < to; day += 1) {
      const double a = std::max(from, day), b = std::min(to, day + 1);
      const auto index = static_cast<std::size_t>(day - first_);
      if (b > a && index < perDay.size()) perDay[index] += (b - a) / kDaysPerMinute;
    }
  }
  return perDay;
}

TLogSession TMonthLog::Session(int index) const {
  TLogSession s = SessionTimes(index);
  if (index < 0 || index >= SessionCount()) return s;
  s.Names = NamesOf(index);
  if (const auto it = across_.find(index); it != across_.end()) s.AcrossStamp = it->second.first;
  if ((rows_.Flags(index) & kTextKept) != 0) {
    const auto& texts = texts_.at(index);
    s.StartStamp = texts.first;
    s.EndStamp = texts.second;
  } else {
    if (!s.FromMonthStart) s.StartStamp = StampText(TimeStamp(s.Start));
    if (s.HasEnd) s.EndStamp = StampText(TimeStamp(s.End));
  }
  return s;
}

