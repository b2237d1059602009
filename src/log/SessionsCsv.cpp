#include "log/SessionsCsv.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

namespace {
// Large enough that a log of millions of sessions goes out in few writes,
// small enough never to matter.
constexpr std::size_t kBlock = 64 * 1024;

// An empty regional separator reads as the default.
char ListSeparator() { return FormatSettings.ListSeparator != '\0' ? FormatSettings.ListSeparator : ','; }
char DecimalSeparator() { return FormatSettings.DecimalSeparator != '\0' ? FormatSettings.DecimalSeparator : '.'; }

// A field a spreadsheet would take for a formula.
bool LooksLikeFormula(const std::string& field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos;
}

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

// Each session priced in the cycles it touches within the period, each
// cycle's cost kept as the sessions come, in the logs' order.
class TExportCost {
 public:
  TExportCost(const TTariff& tariff, const TLimitSettings& limit, const TExportPeriod& period)
      : tariff_(tariff), limit_(limit), period_(period) {}
  std::int64_t Add(TDateTime start, TDateTime end) {
    std::int64_t cents = 0;
    // The billed span runs on to the end of its increment, maybe into the next cycle.
    const TDateTime billedEnd = std::max(start, end) + tariff_.IncrementSeconds / 86400.0;
    for (TCycle cycle = CycleOf(start, limit_.StartDay); cycle.Start < billedEnd; cycle = NextCycle(cycle)) {
      if (cycle.End <= period_.Start || cycle.Start >= period_.End) continue;
      auto it = cycles_.find(cycle.Start);
      if (it == cycles_.end()) it = cycles_.emplace(cycle.Start, TCycleCost(tariff_, cycle, limit_.Hours)).first;
      cents += it->second.Add(start, end);
    }
    return cents;
  }

 private:
  TTariff tariff_;
  TLimitSettings limit_;
  const TExportPeriod& period_;
  std::map<TDateTime, TCycleCost> cycles_;
};

class TCsvSink final : public TSessionSink {
 public:
  TCsvSink(const TExportPeriod& period, TBlockWriter& out, TExportCost* cost)
      : period_(period), out_(out), cost_(cost) {}

  void Counted(const TLogSession& s) override {
    // A session across the turn of the month is one row, whole, with the
    // stamps of both logs: written from its first part where both were read.
    if (s.SecondPart) return;
    const TDateTime start = s.WholeStart(), end = s.WholeEnd();
    if (!InPeriod(start, end, period_.Start, period_.End)) return;
    const TDateTime from = std::max(start, period_.Start), to = std::min(end, period_.End);
    const double minutes = to > from ? static_cast<double>(std::llround((to - from) * 86400.0)) / 60.0 : 0.0;
    std::vector<std::string> fields{Text(s.FirstStamp()), Text(s.LastStamp()), CsvMinutes(minutes)};
    if (cost_ != nullptr) fields.push_back(CentsText(cost_->Add(start, end)));
    Row(fields);
  }

  void Unclosed(const TLogSession& s) override {
    if (!s.HasStart || !InPeriod(s.Start, s.Start, period_.Start, period_.End)) return;
    std::vector<std::string> fields{Text(s.StartStamp), "", ""};
    if (cost_ != nullptr) fields.push_back("");
    Row(fields);
  }

  int Rows() const { return rows_; }

 private:
  void Row(const std::vector<std::string>& fields) {
    out_.Add(CsvRow(fields));
    ++rows_;
  }

  const TExportPeriod& period_;
  TBlockWriter& out_;
  TExportCost* cost_;
  int rows_ = 0;
};
}  // namespace

TExportPeriod MonthPeriod(TMonth month) {
  return TExportPeriod{FirstDayOf(month), FirstDayOf(NextMonth(month)), {month}};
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
  std::sort(months.begin(), months.end());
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
    const bool formula = LooksLikeFormula(f);
    if (!formula && f.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
      row += f;
      continue;
    }
    row += '"';
    // Quoted and led by an apostrophe, it stays text.
    if (formula) row += '\'';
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
  std::replace(text.begin(), text.end(), '.', DecimalSeparator());
  return text;
}

int ExportSessions(const TExportPeriod& period, const std::string& fileName) {
  return ExportSessions(period, fileName, std::nullopt, TLimitSettings{});
}

int ExportSessions(const TExportPeriod& period, const std::string& fileName, const std::optional<TTariff>& tariff,
                   const TLimitSettings& limit) {
  int rows = 0;
  // A log that cannot be read keeps its own name in the error.
  ReplaceFileWith(fileName, [&](TTextFile& file) {
    TBlockWriter out(file);
    std::vector<std::string> header{"In\xED" "cio", "Fim", "Minutos"};
    if (tariff) header.push_back("Custo");
    out.Add(CsvRow(header));
    std::optional<TExportCost> cost;
    if (tariff) cost.emplace(*tariff, limit, period);
    TCsvSink sink(period, out, cost ? &*cost : nullptr);
    TLogReading reading(TReadMode::Lenient, sink);
    for (const TMonth& month : period.Months)
      if (FileExists(MonthLogName(month))) reading.Read(month);
    reading.Finish();
    out.Drain();
    rows = sink.Rows();
  });
  return rows;
}
