#include "app/MonthLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

enum class TLineKind { Other, Connect, Disconnect };

// "Conectado" with a capital C stands in connect lines only; a disconnect
// line holds it with a small c inside "Desconectado".
TLineKind Classify(std::string_view line) {
  // The shapes the program writes, without a search.
  if (line.size() == 31 && std::memcmp(line.data() + 19, " - Conectado", 12) == 0) return TLineKind::Connect;
  if (line.size() == 34 && std::memcmp(line.data() + 19, " - Desconectado", 15) == 0)
    return TLineKind::Disconnect;
  if (line.find("Desconectado") != std::string_view::npos) return TLineKind::Disconnect;
  if (line.find("Conectado") != std::string_view::npos) return TLineKind::Connect;
  return TLineKind::Other;
}

TStamp StampOf(std::string_view line) {
  TStamp stamp;
  stamp.size = std::min<std::size_t>(line.size(), 19);
  std::memcpy(stamp.text.data(), line.data(), stamp.size);
  return stamp;
}

std::size_t StampLength(const TStamp& stamp) { return stamp.size; }

// Reads a file through the file seam in large blocks and hands over its
// lines as ReadLn splits them: a line ends at CR or LF, and everything up to
// and through the next LF is passed over. A UTF-8 byte-order mark that an
// editor put in front of the first line is passed over too.
enum class TMissing { Raises, ReadsEmpty };

// Returns false, having read nothing, for a file that is not there when
// `missing` allows it.
template <class F>
bool ScanLines(const std::string& fileName, TMissing missing, F&& onLine) {
  winapi::HFile file = 0;
  const long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &file);
  if (missing == TMissing::ReadsEmpty && (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound))
    return false;
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  struct TCloser {
    winapi::HFile file;
    bool closed = false;
    ~TCloser() {
      if (!closed) winapi::Files().Close(file);
    }
  } closer{file};

  static constexpr std::size_t kBlock = 64 * 1024;
  std::string block(kBlock, '\0');
  std::string carry;
  bool skipping = false;  // passing over the rest of a line ended by CR
  bool first = true;
  for (;;) {
    std::size_t got = 0;
    const long readRc = winapi::Files().Read(file, block.data(), kBlock, &got);
    if (readRc != winapi::kErrorSuccess) throw EInOutError(readRc, fileName);
    if (got == 0) break;
    const char* data = block.data();
    std::size_t pos = 0;
    if (first) {
      first = false;
      if (got >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    }
    while (pos < got) {
      if (skipping) {
        const void* lf = std::memchr(data + pos, '\n', got - pos);
        if (lf == nullptr) {
          pos = got;
          break;
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
        skipping = false;
        continue;
      }
      const void* lfp = std::memchr(data + pos, '\n', got - pos);
      const std::size_t lf = lfp != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lfp) - data) : got;
      const void* crp = std::memchr(data + pos, '\r', lf - pos);
      const std::size_t end = crp != nullptr ? static_cast<std::size_t>(static_cast<const char*>(crp) - data) : lf;
      if (end == got) {  // the line goes on in the next block
        carry.append(data + pos, got - pos);
        pos = got;
        break;
      }
      if (carry.empty()) {
        onLine(std::string_view(data + pos, end - pos));
      } else {
        carry.append(data + pos, end - pos);
        onLine(std::string_view(carry));
        carry.clear();
      }
      if (lf < got) {
        pos = lf + 1;
      } else {
        pos = got;
        skipping = true;  // a CR with its LF still to come
      }
    }
  }
  if (!carry.empty()) onLine(std::string_view(carry));
  closer.closed = true;
  const long closeRc = winapi::Files().Close(file);
  if (closeRc != winapi::kErrorSuccess) throw EInOutError(closeRc, fileName);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// "DD/MM/YYYY HH:MM:SS" with the separators in force.
bool FastStamp(const char* s, std::size_t n, TDateTime& result) {
  if (n != 19) return false;
  const char ds = FormatSettings.DateSeparator;
  const char ts = FormatSettings.TimeSeparator;
  static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  for (int i : kDigits)
    if (!IsDigit(s[i])) return false;
  if (s[2] != ds || s[5] != ds || s[10] != ' ' || s[13] != ts || s[16] != ts) return false;
  return TryEncodeDateTime(Two(s + 6) * 100 + Two(s + 8), Two(s + 3), Two(s), Two(s + 11), Two(s + 14),
                           Two(s + 17), 0, result);
}

}  // namespace

// ---------------------------------------------------------------- stamps

bool TryReadStamp(const char* text, std::size_t size, TDateTime& result) {
  const std::size_t n = std::min<std::size_t>(size, 19);
  if (FastStamp(text, n, result)) return true;
  return TryStrToDateTime(std::string(text, n), result);
}

TDateTime ReadStamp(const char* text, std::size_t size) {
  const std::size_t n = std::min<std::size_t>(size, 19);
  TDateTime result;
  if (FastStamp(text, n, result)) return result;
  return StrToDateTime(std::string(text, n));
}

// ---------------------------------------------------------------- the reader

class TMonthLog::TParser {
 public:
  TParser(TMonthLog& log, TMode mode) : log_(log), mode_(mode) {}

  void Line(std::string_view line) {
    ++number_;
    const TLineKind kind = Classify(line);
    if (kind == TLineKind::Other) {
      PassOver(number_, line);
      return;
    }
    const bool leading = !seenEvent_;
    seenEvent_ = true;
    if (kind == TLineKind::Connect) {
      if (pending_) Unclosed();
      open_ = TLogSession{};
      open_.StartStamp = StampOf(line);
      open_.StartLine = number_;
      if (mode_ == TMode::Lenient) openText_.assign(line);
      pending_ = true;
      log_.connectStamps_.push_back(open_.StartStamp);
      log_.endsUnclosed_ = true;
      return;
    }
    log_.endsUnclosed_ = false;
    if (pending_) {
      pending_ = false;
      Close(line);
    } else if (leading) {
      FromMonthStart(line);
    } else {
      PassOver(number_, line);  // a disconnect line with no session to close
    }
  }

  void Finish() {
    if (pending_) Unclosed();
    if (mode_ == TMode::Lenient)
      std::stable_sort(log_.passed_.begin(), log_.passed_.end(),
                       [](const TPassedLine& a, const TPassedLine& b) { return a.Number < b.Number; });
  }

 private:
  void PassOver(int number, std::string_view line) {
    if (!line.empty()) log_.passed_.push_back(TPassedLine{number, std::string(line)});
  }

  void Add(TLogSession& s) {
    s.Counts = true;
    s.HasStart = s.HasEnd = true;
    // A closing stamp before the opening one (the clock set back) adds nothing.
    s.Minutes = std::max(0.0, (s.End - s.Start) / kDaysPerMinute);
    log_.minutes_ += s.Minutes;
    log_.sessions_.push_back(s);
  }

  void Close(std::string_view line) {
    TLogSession s = open_;
    s.EndStamp = StampOf(line);
    s.EndLine = number_;
    const char* start = s.StartStamp.data();
    const std::size_t startLength = StampLength(s.StartStamp);
    if (mode_ == TMode::Totals) {
      s.Start = ReadStamp(start, startLength);
      s.End = ReadStamp(line.data(), line.size());
    } else if (!TryReadStamp(start, startLength, s.Start) || !TryReadStamp(line.data(), line.size(), s.End)) {
      PassOver(s.StartLine, openText_);
      PassOver(number_, line);
      return;
    }
    Add(s);
  }

  // The new month's log begins with the disconnect line of a session that
  // crossed the month: it counts from midnight on the 1st, but only when the
  // previous log really ends with that session's connect line.
  void FromMonthStart(std::string_view line) {
    TDateTime end;
    if (!TryReadStamp(line.data(), line.size(), end) || !(MonthOf(end) == log_.month_) ||
        !LogEndsWithUnclosedConnect(MonthLogName(PreviousMonth(log_.month_)))) {
      PassOver(number_, line);
      return;
    }
    TLogSession s;
    s.EndStamp = StampOf(line);
    s.EndLine = number_;
    s.FromMonthStart = true;
    s.End = end;
    s.Start = EncodeDate(log_.month_.Year, log_.month_.Month, 1);
    Add(s);
  }

  void Unclosed() {
    TLogSession s = open_;
    s.HasStart = TryReadStamp(s.StartStamp.data(), StampLength(s.StartStamp), s.Start);
    log_.sessions_.push_back(s);
  }

  TMonthLog& log_;
  TMode mode_;
  int number_ = 0;
  bool seenEvent_ = false;
  bool pending_ = false;
  TLogSession open_;
  std::string openText_;  // the open session's connect line, for the history
};

TMonthLog TMonthLog::Read(const std::string& fileName, TMonth month, TMode mode) {
  TMonthLog log;
  log.month_ = month;
  log.exists_ = true;
  TParser parser(log, mode);
  ScanLines(fileName, TMissing::Raises, [&parser](std::string_view line) { parser.Line(line); });
  parser.Finish();
  return log;
}

TMonthLog TMonthLog::ReadMonth(TMonth month, TMode mode) {
  const std::string name = MonthLogName(month);
  if (!FileExists(name)) {
    TMonthLog log;
    log.month_ = month;
    return log;
  }
  return Read(name, month, mode);
}

int TMonthLog::CountedSessions() const {
  return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(), [](const TLogSession& s) { return s.Counts; }));
}

double TMonthLog::LongestMinutes() const {
  double longest = 0;
  for (const TLogSession& s : sessions_)
    if (s.Counts) longest = std::max(longest, s.Minutes);
  return longest;
}

std::vector<double> TMonthLog::MinutesPerDay() const {
  const int days = DaysIn(month_);
  std::vector<double> perDay(static_cast<std::size_t>(days), 0.0);
  if (days == 0) return perDay;
  const double first = EncodeDate(month_.Year, month_.Month, 1);
  const double last = first + days;
  for (const TLogSession& s : sessions_) {
    if (!s.Counts || s.End <= s.Start) continue;
    const double from = std::max(s.Start, first);
    const double to = std::min(s.End, last);
    for (double day = std::floor(from); day < to; day += 1) {
      const double a = std::max(from, day);
      const double b = std::min(to, day + 1);
      if (b <= a) continue;
      const auto index = static_cast<std::size_t>(day - first);
      if (index < perDay.size()) perDay[index] += (b - a) / kDaysPerMinute;
    }
  }
  return perDay;
}

bool TMonthLog::HoldsConnectLine(const std::string& stamp) const {
  const std::string_view want(stamp.data(), std::min<std::size_t>(stamp.size(), 19));
  for (const TStamp& s : connectStamps_)
    if (std::string_view(s.data(), StampLength(s)) == want) return true;
  return false;
}

TLogSummary SummarizeLog(const std::string& fileName, const std::string& connectStamp, const std::string& whole) {
  TLogSummary summary;
  const std::string_view want(connectStamp.data(), std::min<std::size_t>(connectStamp.size(), 19));
  summary.Exists = ScanLines(fileName, TMissing::ReadsEmpty, [&](std::string_view line) {
    if (!whole.empty() && line == whole) summary.HoldsLine = true;
    const TLineKind kind = Classify(line);
    if (kind == TLineKind::Other) return;
    const TSessionLineKind session = kind == TLineKind::Connect ? TSessionLineKind::Connect : TSessionLineKind::Disconnect;
    if (summary.First == TSessionLineKind::None) summary.First = session;
    summary.Last = session;
    summary.LastStamp.assign(line.substr(0, 19));
    if (!want.empty() && kind == TLineKind::Connect && line.substr(0, 19) == want) summary.HoldsConnect = true;
  });
  return summary;
}
