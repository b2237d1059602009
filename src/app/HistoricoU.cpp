#include "app/HistoricoU.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "log/Periods.h"
#include "log/Marker.h"
#include "log/SessionsCsv.h"
#include "vcl/Backend.h"
#include "vcl/SysUtils.h"

TFHistorico* FHistorico = nullptr;

namespace {
const char* const kOpen = "em andamento";
const char* const kNoEnd = "sem fim";
// The width the columns were laid out for, at 96 pixels per inch.
constexpr int kListWidth = 484;

// The month logs of the log folder, the current month first, then the
// newest first.
std::vector<TMonth> MonthsInFolder(TMonth current) {
  std::vector<TMonth> months;
  for (const std::string& name : winapi::Files().FindFiles(kMonthLogPattern)) {
    TMonth m;
    if (MonthOfLogName(name, m) && std::find(months.begin(), months.end(), m) == months.end()) months.push_back(m);
  }
  std::sort(months.begin(), months.end(), [current](const TMonth& a, const TMonth& b) {
    return (a == current) != (b == current) ? a == current : b < a;
  });
  return months;
}

std::string StartText(const TLogSession& s) {
  if (s.FromMonthStart) return TimeStamp(s.Start);
  return s.StartStamp.data();
}

// The columns fill this width at 96 pixels per inch.
constexpr int kColumnsWidth = 442;
// The window's client width at 96 pixels per inch, without the cost.
constexpr int kWindowWidth = 500;

// Columns laid out for more than `width` share it, each after the first
// (the period's or the session's start, which must show whole) in
// proportion to the width it asks; the last takes what rounding leaves.
std::vector<TListColumn> Fitted(std::vector<TListColumn> columns, int width) {
  int total = 0;
  for (const TListColumn& c : columns) total += c.Width;
  if (total <= width || columns.size() < 2) return columns;
  const int first = columns.front().Width, room = width - first, asked = total - first;
  int left = room;
  for (std::size_t i = 1; i + 1 < columns.size(); ++i) {
    columns[i].Width = columns[i].Width * room / asked;
    left -= columns[i].Width;
  }
  columns.back().Width = left;
  return columns;
}

// Room for "R$ 99.999,99".
const TListColumn kCostColumn{"Custo", 80, taRightJustify};

// A row of the sessions' list.
// `running`: the month of the session the program is logging, if any;
// `costs`: with a tariff, each row's cost (below 0 for none).
std::vector<std::string> SessionRow(const TPeriodSessions& sessions, int i, const TMonth* running,
                                    const std::vector<std::int64_t>* costs) {
  const TPeriodSessions::TRow row = sessions.Row(i);
  const TLogSession& s = row.Session;
  std::vector<std::string> fields;
  if (s.Counts) {
    fields = {StartText(s), s.EndStamp.data(), DurationText(s.End - s.Start)};
  } else {
    const bool open = running != nullptr && *running == row.Month && row.LastOfLog;
    fields = {StartText(s), open ? kOpen : kNoEnd, open && s.HasStart ? DurationText(Now() - s.Start) : ""};
  }
  if (costs != nullptr) {
    const std::int64_t cents = (*costs)[static_cast<std::size_t>(i)];
    fields.push_back(cents >= 0 ? MoneyText(cents) : "");
  }
  return fields;
}

std::string LimitShare(double minutes, int hours) {
  // Rounded down: 100% only once the allowance is used up.
  return FormatNumber(std::floor(minutes / (hours * 60.0) * 100.0 + 1e-9)) + "%";
}

std::string DateKey(TDateTime day) {
  const TDateTimeParts p = DecodeDateTime(day);
  return Format("%04d%02d%02d", p.Year, p.Month, p.Day);
}

// The names of the program's own files: an export never goes over one of
// them. Besides the logs and the marker, every temporary twin a replacement
// is written to (of a log, of the marker, of an export: the next replacement
// of that file deletes it, a log's is put in its place at start) and the
// folder's lock.
bool IsOwnName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // Windows drops a name's trailing dots and blanks: "x.tvx." is "x.tvx".
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (const char* pattern : {kMonthLogPattern, kMarkerFileName, kSpareMarkerFileName, "Linkhora.lck", "Linkhora 2.lck"})
    if (winapi::MatchesPattern(name, pattern)) return true;
  return winapi::MatchesPattern(name, "*" + ReplacementOf(""));
}

// An existing file's short (8.3) name is looked at by its long one too.
bool IsOwnFile(const std::string& path) {
  if (IsOwnName(path)) return true;
  std::string longPath(1024, '\0');
  const std::uint32_t n =
      winapi::System().GetLongPathNameA(path.c_str(), longPath.data(), static_cast<std::uint32_t>(longPath.size()));
  return n > 0 && n < longPath.size() && IsOwnName(longPath.substr(0, n));
}

void ErrorBox(const std::string& text) {
  Backend().MessageBox(text, Application != nullptr ? Application->Title : "Linkhora", kMbOk | kMbIconStop);
}
}  // namespace

std::string DurationText(TDateTime span) {
  const long long seconds = std::max(0LL, std::llround(span * 86400.0));
  return Format("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

TFHistorico::TFHistorico(TComponent* AOwner, const IRunningSession& log) : TForm(AOwner), Log(&log) {
  Name = "FHistorico";
  SetCaption("Hist\xF3rico");
  BorderStyle = bsSingle;
  BorderIconMaximize = false;
  // Above the main window that opens it, as the rate window is.
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  // The export button under a chart as tall as the lists: the window keeps
  // its size, so it still fits a 1280 x 1024 screen at twice the scale.
  SetClientSize(kWindowWidth, 478);
  SetColor(clBtnFace);
  SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});

  auto label = [this](const char* name, const char* caption, int top) {
    return Place<TLabel>(this, this, name, caption, 8, top);
  };
  auto list = [this](const char* name, int top, int height, std::vector<TListColumn> columns) {
    auto* lv = new TListView(this, this);
    lv->Name = name;
    lv->SetBounds(8, top, kListWidth, height);
    lv->SetColumns(std::move(columns));
    return lv;
  };
  LabelPeriodos = label("LabelPeriodos", "Meses:", 8);
  LabelPrevisao = label("LabelPrevisao", "", 8);
  LabelPrevisao->AutoSize = false;
  LabelPrevisao->Alignment = taRightJustify;
  LabelPrevisao->SetBounds(100, 8, kListWidth + 8 - 100, 13);
  ListaPeriodos = list("ListaPeriodos", 24, 122, {});
  ListaPeriodos->OnSelectItem = MakeMethod<&TFHistorico::ListaPeriodosSelectItem>(this);
  LabelSessoes = label("LabelSessoes", "Sess\xF5" "es:", 154);
  ListaSessoes = list("ListaSessoes", 170, 122, {});
  UseColumns(0);
  // A month's sessions may be millions: rows on demand.
  ListaSessoes->OwnerData = true;
  LabelGrafico = label("LabelGrafico", "Horas por dia:", 300);
  GraficoHoras = new TBarChart(this, this);
  GraficoHoras->Name = "GraficoHoras";
  GraficoHoras->SetBounds(8, 316, 484, 122);
  RefreshTimer = new TTimer(this);
  RefreshTimer->Name = "RefreshTimer";
  RefreshTimer->SetEnabled(false);
  RefreshTimer->SetInterval(1);
  RefreshTimer->SetOnTimer(MakeMethod<&TFHistorico::RefreshTimerTimer>(this));
  Exportar = Place<TBitBtn>(this, this, "Exportar", "Exportar...", 417, 446, 75, 25);
  Exportar->SetOnClick(MakeMethod<&TFHistorico::ExportarClick>(this));
}

// Months or cycles, with or without the share of the limit, and with a
// tariff the cost. The widths are laid out for kListWidth at 96 pixels per
// inch; the list shows them at the window's scale. A column more shares
// the width with the others.
void TFHistorico::UseColumns(unsigned kind) {
  if (kind == columns_ && !ListaPeriodos->Columns().empty()) return;
  columns_ = kind;
  const bool cycles = (kind & kCycles) != 0, share = (kind & kShare) != 0;
  std::vector<TListColumn> columns;
  const std::vector<int> widths = !cycles && !share ? std::vector<int>{70, 62, 76, 62, 52, 120}
                                  : !cycles         ? std::vector<int>{62, 56, 66, 56, 44, 84, 74}
                                  : !share          ? std::vector<int>{84, 62, 76, 62, 52, 106}
                                                    : std::vector<int>{84, 54, 64, 52, 42, 80, 66};
  const char* captions[] = {cycles ? "Ciclo" : "M\xEAs", "Sess\xF5" "es", "Minuto(s)", "Hora(s)", "Dia(s)",
                            "Maior sess\xE3o", "% do limite"};
  for (std::size_t i = 0; i < widths.size(); ++i)
    columns.push_back({captions[i], widths[i], i == 0 ? taLeftJustify : taRightJustify});
  std::vector<TListColumn> sessions{
      {"In\xED" "cio", 150, taLeftJustify}, {"Fim", 150, taLeftJustify}, {"Dura\xE7\xE3o", 100, taRightJustify}};
  if ((kind & kCost) != 0) {
    columns.push_back(kCostColumn);
    sessions.push_back(kCostColumn);
  }
  // The cost's column widens the window, so that every header and figure
  // keeps its room; an open window keeps its size and the columns share it.
  if (!Visible()) Widen((kind & kCost) != 0 ? kCostColumn.Width : 0);
  ListaPeriodos->SetDesignColumns(Fitted(std::move(columns), kColumnsWidth + widened_));
  ListaSessoes->SetDesignColumns(Fitted(std::move(sessions), kColumnsWidth + widened_));
}

void TFHistorico::Widen(int extra) {
  if (extra == widened_) return;
  widened_ = extra;
  // Design at 96, set at the window's present scale.
  const auto at = [this](int v) { return MulDivRound(v, PixelsPerInch(), kDesignPixelsPerInch); };
  SetClientSize(at(kWindowWidth + extra), at(478));
  for (TControl* c : std::initializer_list<TControl*>{ListaPeriodos, ListaSessoes, GraficoHoras})
    c->SetBounds(c->Left(), c->Top(), at(8 + kListWidth + extra) - c->Left(), c->Height());
  LabelPrevisao->SetBounds(LabelPrevisao->Left(), LabelPrevisao->Top(),
                           at(8 + kListWidth + extra) - LabelPrevisao->Left(), LabelPrevisao->Height());
  Exportar->SetBounds(at(417 + extra), Exportar->Top(), at(417 + extra + 75) - at(417 + extra), Exportar->Height());
}

void TFHistorico::RefreshSoon() { RefreshTimer->SetEnabled(true); }

void TFHistorico::LogsChanged(TObject*) {
  if (Visible()) RefreshSoon();
}

void TFHistorico::RefreshTimerTimer(TObject*) {
  RefreshTimer->SetEnabled(false);
  if (Visible()) Refresh();
}

void TFHistorico::Refresh() {
  RefreshTimer->SetEnabled(false);
  const int index = ListaPeriodos->ItemIndex();
  const bool hadSelection = index >= 0 && index < static_cast<int>(periods_.size());
  const TDateTime selected = hadSelection ? periods_[static_cast<std::size_t>(index)].Start : Now();
  // The sessions shown go before the logs are read again, so a refresh
  // never holds the old table beside the new.
  ListaSessoes->SetRowSource(0, nullptr);
  readLogs_.clear();
  limit_ = ReadLimitSettings();
  tariff_ = ReadTariff();
  cycles_ = limit_.StartDay != 1;
  const bool share = limit_.Hours > 0;
  UseColumns((cycles_ ? kCycles : 0u) | (share ? kShare : 0u) | (tariff_ ? kCost : 0u));
  LabelPeriodos->SetCaption(cycles_ ? "Ciclos:" : "Meses:");
  LabelPrevisao->SetCaption("");
  const TCycle now = CycleOf(Now(), limit_.StartDay);

  const TMonth current = MonthOf(Now());
  logs_ = MonthsInFolder(current);
  periods_.clear();
  std::vector<std::vector<std::string>> rows;
  // With a tariff, each period's cost from the same reading as its figures.
  std::optional<TCycleCosts> costs;
  if (tariff_) costs.emplace(*tariff_, limit_.StartDay, limit_.Hours);
  auto figures = [this, share, &now, &costs](std::vector<std::string>& row, const TMonthSummary& s,
                                             const TCycle& period) {
    row.insert(row.end(), {std::to_string(s.Sessions), FormatNumber(s.Minutes), FormatNumber(s.Minutes / 60),
                           FormatNumber(s.Minutes / 60 / 24), s.Longest >= 0 ? DurationText(s.Longest) : ""});
    if (share) row.push_back(LimitShare(s.Minutes, limit_.Hours));
    // Where the current cycle is heading, against the allowance or the
    // bill: with neither the list is a plain log's, as it always was.
    auto forecast = [&](const TCycleCost* cost) {
      if (period == now && (share || cost != nullptr))
        if (const auto f = ForecastCycle(period, Now(), s.Minutes, cost)) LabelPrevisao->SetCaption(ForecastText(*f));
    };
    if (!costs) {
      forecast(nullptr);
      return;
    }
    // The sessions priced in their order, whole, each against the allowance left.
    const TCycleCost cost = costs->Of(period);
    row.push_back(MoneyText(cost.Cents()));
    forecast(&cost);
  };
  auto unreadable = [this, share](std::vector<std::string>& row, const std::string& why) {
    row.insert(row.end(), {"?", "?", "?", "?", why});  // the log cannot be read now
    if (share) row.push_back("?");
    if (tariff_) row.push_back("?");
  };
  if (!cycles_) {
    // The month to show: the one selected before, or the one it falls in.
    TMonth shown = logs_.empty() ? current : logs_.front();
    for (const TMonth& m : logs_)
      if (FirstDayOf(m) <= selected && selected < FirstDayOf(NextMonth(m))) shown = m;
    // One reading of every log: the list of months keeps nothing of a log
    // but the month shown, so a year of big logs reads in the memory of one.
    TMonthLog::TRows read = TMonthLog::ReadRows(logs_, shown, costs ? &*costs : nullptr);
    if (read.Kept != nullptr) readLogs_[shown] = read.Kept;
    for (const TMonth& m : logs_) {
      periods_.push_back(CycleOf(FirstDayOf(m), 1));
      std::vector<std::string> row{MonthCaption(m)};
      if (const auto error = read.Errors.find(m); error != read.Errors.end())
        unreadable(row, error->second);
      else
        figures(row, read.Summaries[m], periods_.back());
      rows.push_back(std::move(row));
    }
  } else {
    // Each log read once for all the cycles it touches, and for the
    // sessions of the cycle to show.
    const TCycle toShow = CycleOf(selected, limit_.StartDay);
    std::vector<TCycleSummary> cycles =
        SummarizeCycles(logs_, limit_.StartDay, {FirstMonthOf(toShow), LastMonthOf(toShow)}, readLogs_,
                        costs ? &*costs : nullptr);
    // This month's log touches next month's cycle too: not a row before it begins.
    std::erase_if(cycles, [&now](const TCycleSummary& c) {
      return c.Cycle.Start > now.Start && c.Summary.Sessions == 0 && c.Summary.Minutes == 0 && c.Error.empty();
    });
    std::stable_sort(cycles.begin(), cycles.end(), [&now](const TCycleSummary& a, const TCycleSummary& b) {
      const bool aNow = a.Cycle == now, bNow = b.Cycle == now;
      return aNow != bNow ? aNow : a.Cycle.Start > b.Cycle.Start;
    });
    for (const TCycleSummary& c : cycles) {
      periods_.push_back(c.Cycle);
      std::vector<std::string> row{CycleCaption(c.Cycle)};
      if (c.Error.empty())
        figures(row, c.Summary, c.Cycle);
      else
        unreadable(row, c.Error);
      rows.push_back(std::move(row));
    }
  }
  ListaPeriodos->SetItems(std::move(rows));
  // The row of the period selected before, or of the one it falls in.
  int row = 0;
  for (std::size_t i = 0; i < periods_.size(); ++i)
    if (periods_[i].Start <= selected && selected < periods_[i].End) row = static_cast<int>(i);
  ShowPeriod(periods_.empty() ? -1 : row);
}

void TFHistorico::ListaPeriodosSelectItem(TObject*) { ShowPeriod(ListaPeriodos->ItemIndex()); }

void TFHistorico::ShowPeriod(int row) {
  ListaPeriodos->SetItemIndex(row);
  if (row < 0 || row >= static_cast<int>(periods_.size())) {
    LabelSessoes->SetCaption("Sess\xF5" "es:");
    LabelGrafico->SetCaption("Horas por dia:");
    ListaSessoes->SetItems({});
    GraficoHoras->SetData({}, {});
    return;
  }
  const TCycle& period = periods_[static_cast<std::size_t>(row)];
  if (cycles_)
    ShowCycle(period);
  else
    ShowMonth(FirstMonthOf(period));
}

void TFHistorico::ShowMonth(TMonth month) {
  LabelSessoes->SetCaption("Sess\xF5" "es de " + MonthCaption(month) + ":");
  LabelGrafico->SetCaption("Horas por dia em " + MonthCaption(month) + ":");
  // The month the refresh read already.
  const auto it = readLogs_.find(month);
  std::shared_ptr<const TMonthLog> log = it != readLogs_.end() ? it->second : nullptr;
  readLogs_.clear();
  ShowSessions([month, log] { return log ? TPeriodSessions::OfLog(log, month) : TPeriodSessions::OfMonth(month); },
               CycleOf(FirstDayOf(month), 1));
}

// A cycle spans two month logs: its sessions are those of either that lie
// in it, one across the turn of the month shown once, whole; the chart has
// its days, each under its day of the month.
void TFHistorico::ShowCycle(const TCycle& cycle) {
  const std::string caption = CycleCaption(cycle);
  LabelSessoes->SetCaption("Sess\xF5" "es de " + caption + ":");
  LabelGrafico->SetCaption("Horas por dia de " + caption + ":");
  const TMonthLog::TKept read = std::move(readLogs_);
  readLogs_.clear();
  ShowSessions([&] { return TPeriodSessions::OfCycle(cycle, read, logs_); }, cycle);
}

void TFHistorico::ShowSessions(const std::function<TPeriodSessions()>& read, const TCycle& cycle) {
  std::vector<double> hours;
  std::vector<std::string> days;
  try {
    auto sessions = std::make_shared<const TPeriodSessions>(read());
    for (double minutes : sessions->MinutesPerDay()) hours.push_back(minutes / 60);
    for (int day : sessions->Days()) days.push_back(std::to_string(day));
    // The session the program is logging now has no end yet either. Its
    // connect line is in the log of the month it began in.
    TMonth running;
    const bool hasRunning = Log != nullptr && Log->RunningSessionMonth(running);
    // With a tariff, each session's cost in the period, in the order the
    // allowance is used: the rows' order. Eight bytes a row.
    std::shared_ptr<std::vector<std::int64_t>> costs;
    if (tariff_) {
      costs = std::make_shared<std::vector<std::int64_t>>(static_cast<std::size_t>(sessions->Count()), -1);
      TCycleCost cost(*tariff_, cycle, limit_.Hours);
      for (int i = 0; i < sessions->Count(); ++i) {
        const TLogSession s = sessions->Row(i).Session;
        if (s.Counts) (*costs)[static_cast<std::size_t>(i)] = cost.Add(s.WholeStart(), s.WholeEnd());
      }
    }
    // Each row is made as the list shows it.
    ListaSessoes->SetRowSource(sessions->Count(), [sessions, hasRunning, running, costs](int i) {
      return SessionRow(*sessions, i, hasRunning ? &running : nullptr, costs.get());
    });
  } catch (const Exception& e) {
    std::vector<std::string> row{e.Message(), "", ""};
    if (tariff_) row.push_back("");
    ListaSessoes->SetItems({row});
  }
  GraficoHoras->SetData(std::move(hours), std::move(days));
}

void TFHistorico::ExportarClick(TObject*) {
  const int row = ListaPeriodos->ItemIndex();
  const bool selected = row >= 0 && row < static_cast<int>(periods_.size());
  TSaveDialog dialog;
  dialog.Title = "Exportar sess\xF5" "es";
  dialog.DefaultExt = "csv";
  if (selected) {
    const TCycle& period = periods_[static_cast<std::size_t>(row)];
    const std::string caption = cycles_ ? CycleCaption(period) : MonthCaption(FirstMonthOf(period));
    dialog.FileName = cycles_ ? "Linkhora " + DateKey(period.Start) + " a " + DateKey(period.End - 1) + ".csv"
                              : "Linkhora " + MonthKey(FirstMonthOf(period)) + ".csv";
    dialog.Filters.push_back({"Sess\xF5" "es de " + caption + " (*.csv)", "*.csv"});
  } else {
    dialog.FileName = "Linkhora.csv";
  }
  // Every session: the other choice of "Save as type".
  dialog.Filters.push_back({"Todas as sess\xF5" "es (*.csv)", "*.csv"});
  if (!Backend().SaveFileDialog(dialog)) return;
  if (IsOwnFile(dialog.FileName)) {
    ErrorBox(dialog.FileName + " \xE9 um arquivo do Linkhora; escolha outro nome.");
    return;
  }
  // The file is written under this name first: a file of the user's there
  // would be lost to it (or one an export cut short left: the user tells).
  const std::string twin = ReplacementOf(dialog.FileName);
  if (winapi::Files().Exists(twin)) {
    ErrorBox(twin + " j\xE1 existe; apague-o ou escolha outro nome.");
    return;
  }
  const bool all = !selected || dialog.FilterIndex == 2;
  const TExportPeriod period = all ? WholePeriod(logs_)
                               : cycles_ ? CyclePeriod(periods_[static_cast<std::size_t>(row)])
                                         : MonthPeriod(FirstMonthOf(periods_[static_cast<std::size_t>(row)]));
  try {
    // Asked first, as the logs' writes ask: Wine's MoveFileEx replaces a
    // read-only file where Windows refuses.
    if (winapi::Files().ReadOnly(dialog.FileName)) throw EInOutError(winapi::kErrorAccessDenied, dialog.FileName);
    ExportSessions(period, dialog.FileName, tariff_, limit_);
  } catch (const EInOutError& e) {
    const std::string words = SysErrorMessage(e.ErrorCode);
    const bool writing = e.FileName == dialog.FileName;
    ErrorBox(std::string(writing ? "N\xE3o foi poss\xEDvel gravar " : "N\xE3o foi poss\xEDvel ler ") + e.FileName +
             (writing ? "." : "; nada foi exportado.") + (words.empty() ? "" : "\n" + words));
  }
}

void TFHistorico::SetVisible(bool value) {
  // Closed, it gives back what the month's sessions took; Refresh reads
  // them again when it is opened.
  if (!value) {
    RefreshTimer->SetEnabled(false);
    ListaSessoes->SetRowSource(0, nullptr);
  }
  TForm::SetVisible(value);
}
