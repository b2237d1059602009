#include "log/SessionsCsv.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Large enough that a log of millions of sessions goes out in few writes,
// small enough never to matter.
constexpr std::size_t kBlock = 64 * 1024;

char ListSeparator() { return FormatSettings.ListSeparator != '\0' ? FormatSettings.ListSeparator : ','; }

std::string Text(const TStamp& stamp) { return std::string(stamp.data(), stamp.size); }

// The rows go to the file a block at a time.
class TBlockWriter {
 public:
  explicit TBlockWriter(TTextFile& file) : file_(file) { block_.reserve(kBlock + 256); }
  void Add(const std::string& row) {
    block_ += row;
    if (block_.size() >= kBlock) Drain();
  }
  void Drain() {
    if (!block_.empty()) file_.Write(block_);
    block_.clear();
  }

 private:
  TTextFile& file_;
  std::string block_;
};

class TCsvSink final : public TSessionSink {
 public:
  TCsvSink(const TExportPeriod& period, TBlockWriter& out) : period_(period), out_(out) {}

  void BeginLog(TMonth month, bool previousRead) {
    month_ = month;
    previousRead_ = previousRead;
  }

  void Counted(const TLogSession& s) override {
    std::string startText = Text(s.StartStamp), endText = Text(s.EndStamp);
    TDateTime end = s.End;
    if (s.FromMonthStart) {
      // Written already with its connect line, from last month's log.
      if (previousRead_) return;
      startText = SummarizeLog(MonthLogName(PreviousMonth(month_))).LastStamp;
    }
    if (s.ToMonthEnd) {
      // The reader closed it at midnight; its disconnect line begins the
      // next month's log.
      std::string stamp;
      if (FirstSessionLine(MonthLogName(NextMonth(month_)), stamp) == TSessionLineKind::Disconnect &&
          TryReadStamp(stamp.data(), stamp.size(), end))
        endText = stamp;
    }
    if (!InPeriod(s.Start, end, period_.Start, period_.End)) return;
    const TDateTime from = std::max(s.Start, period_.Start), to = std::min(end, period_.End);
    const double minutes = to > from ? static_cast<double>(std::llround((to - from) * 86400.0)) / 60.0 : 0.0;
    Row({startText, endText, CsvMinutes(minutes)});
  }

  void Unclosed(const TLogSession& s) override {
    if (s.HasStart && InPeriod(s.Start, s.Start, period_.Start, period_.End)) Row({Text(s.StartStamp), "", ""});
  }

  int Rows() const { return rows_; }

 private:
  void Row(const std::vector<std::string>& fields) {
    out_.Add(CsvRow(fields));
    ++rows_;
  }

  const TExportPeriod& period_;
  TBlockWriter& out_;
  TMonth month_{};
  bool previousRead_ = false;
  int rows_ = 0;
};
}  // namespace

TExportPeriod MonthPeriod(TMonth month) {
  const TMonth next = NextMonth(month);
  return TExportPeriod{EncodeDate(month.Year, month.Month, 1), EncodeDate(next.Year, next.Month, 1), {month}};
}

TExportPeriod CyclePeriod(const TCycle& cycle) {
  TExportPeriod period{cycle.Start, cycle.End, {}};
  for (TMonth m = FirstMonthOf(cycle);; m = NextMonth(m)) {
    period.Months.push_back(m);
    if (m == LastMonthOf(cycle)) break;
  }
  return period;
}

TExportPeriod WholePeriod(std::vector<TMonth> months) {
  std::sort(months.begin(), months.end(),
            [](const TMonth& a, const TMonth& b) { return a.Year * 12 + a.Month < b.Year * 12 + b.Month; });
  return TExportPeriod{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), std::move(months)};
}

bool InPeriod(TDateTime sessionStart, TDateTime sessionEnd, TDateTime start, TDateTime end) {
  if (sessionEnd <= sessionStart) return sessionStart >= start && sessionStart < end;
  return sessionStart < end && sessionEnd > start;
}

std::string CsvRow(const std::vector<std::string>& fields) {
  const char separator = ListSeparator();
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += separator;
    const std::string& f = fields[i];
    if (f.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
      row += f;
      continue;
    }
    row += '"';
    for (char c : f) {
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row + "\r\n";
}

std::string CsvMinutes(double minutes) {
  std::string text = Format("%.2f", minutes);
  std::replace(text.begin(), text.end(), '.', FormatSettings.DecimalSeparator);
  return text;
}

int ExportSessions(const TExportPeriod& period, const std::string& fileName) {
  int rows = 0;
  // A log that cannot be read keeps its own name in the error.
  ReplaceFileWith(fileName, [&](TTextFile& file) {
    TBlockWriter out(file);
    out.Add(CsvRow({"In\xED" "cio", "Fim", "Minutos"}));
    TCsvSink sink(period, out);
    for (std::size_t i = 0; i < period.Months.size(); ++i) {
      const TMonth month = period.Months[i];
      const std::string log = MonthLogName(month);
      if (!FileExists(log)) continue;
      sink.BeginLog(month, i > 0 && period.Months[i - 1] == PreviousMonth(month) && FileExists(MonthLogName(PreviousMonth(month))));
      ReadSessions(log, month, TReadMode::Lenient, sink);
    }
    out.Drain();
    rows = sink.Rows();
  });
  return rows;
}
