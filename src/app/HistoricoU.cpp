#include "app/HistoricoU.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "vcl/SysUtils.h"

TFHistorico* FHistorico = nullptr;

namespace {
const char* const kOpen = "em andamento";
const char* const kNoEnd = "sem fim";

// The month logs of the log folder, the current month first, then the
// newest first.
std::vector<TMonth> MonthsInFolder(TMonth current) {
  std::vector<TMonth> months;
  for (const std::string& name : winapi::Files().FindFiles("Linkhora ??????.tvx")) {
    TMonth m;
    if (MonthOfLogName(name, m) && std::find(months.begin(), months.end(), m) == months.end()) months.push_back(m);
  }
  auto key = [current](const TMonth& m) { return m == current ? 1000000 : m.Year * 12 + m.Month; };
  std::sort(months.begin(), months.end(), [&key](const TMonth& a, const TMonth& b) { return key(a) > key(b); });
  return months;
}

std::string StartText(const TLogSession& s) {
  if (s.FromMonthStart) return TimeStamp(s.Start);
  return s.StartStamp.data();
}
}  // namespace

std::string DurationText(TDateTime span) {
  const long long seconds = std::max(0LL, std::llround(span * 86400.0));
  return Format("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

TFHistorico::TFHistorico(TComponent* AOwner) : TForm(AOwner) {
  Name = "FHistorico";
  SetCaption("Hist\xF3rico");
  BorderStyle = bsSingle;
  BorderIconMaximize = false;
  // Above the main window that opens it, as the rate window is.
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  SetClientSize(500, 478);
  SetColor(clBtnFace);
  SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});

  auto label = [this](const char* name, const char* caption, int top) {
    auto* lb = new TLabel(this, this);
    lb->Name = name;
    lb->SetCaption(caption);
    lb->SetBounds(8, top, 0, 0);
    return lb;
  };
  auto list = [this](const char* name, int top, int height, std::vector<TListColumn> columns) {
    auto* lv = new TListView(this, this);
    lv->Name = name;
    lv->SetBounds(8, top, 484, height);
    lv->SetColumns(std::move(columns));
    return lv;
  };
  Label1 = label("Label1", "Meses:", 8);
  ListView1 = list("ListView1", 24, 122,
                   {{"M\xEAs", 70, taLeftJustify},
                    {"Sess\xF5" "es", 62, taRightJustify},
                    {"Minuto(s)", 76, taRightJustify},
                    {"Hora(s)", 62, taRightJustify},
                    {"Dia(s)", 52, taRightJustify},
                    {"Maior sess\xE3o", 120, taRightJustify}});
  ListView1->OnSelectItem = MakeMethod<&TFHistorico::ListView1SelectItem>(this);
  Label2 = label("Label2", "Sess\xF5" "es:", 154);
  ListView2 = list("ListView2", 170, 122,
                   {{"In\xED" "cio", 150, taLeftJustify}, {"Fim", 150, taLeftJustify}, {"Dura\xE7\xE3o", 100, taRightJustify}});
  // A month's sessions may be millions: rows on demand.
  ListView2->OwnerData = true;
  Label3 = label("Label3", "Horas por dia:", 300);
  Chart1 = new TBarChart(this, this);
  Chart1->Name = "Chart1";
  Chart1->SetBounds(8, 316, 484, 154);
  RefreshTimer = new TTimer(this);
  RefreshTimer->Name = "RefreshTimer";
  RefreshTimer->SetEnabled(false);
  RefreshTimer->SetInterval(1);
  RefreshTimer->SetOnTimer(MakeMethod<&TFHistorico::RefreshTimerTimer>(this));
}

void TFHistorico::RefreshSoon() { RefreshTimer->SetEnabled(true); }

void TFHistorico::RefreshTimerTimer(TObject*) {
  RefreshTimer->SetEnabled(false);
  if (Visible()) Refresh();
}

void TFHistorico::Refresh() {
  RefreshTimer->SetEnabled(false);
  const TMonth current = MonthOf(Now());
  const TMonth selected = ListView1->ItemIndex() >= 0 && ListView1->ItemIndex() < static_cast<int>(months_.size())
                              ? months_[static_cast<std::size_t>(ListView1->ItemIndex())]
                              : current;
  months_ = MonthsInFolder(current);
  std::vector<std::vector<std::string>> rows;
  for (const TMonth& m : months_) {
    std::vector<std::string> row{MonthCaption(m)};
    try {
      // The list of months keeps nothing of a log: a year of big logs reads
      // in the memory of one.
      const TMonthSummary month = SummarizeMonth(MonthLogName(m), m);
      const double minutes = month.Minutes;
      row.insert(row.end(), {std::to_string(month.Sessions), FormatNumber(minutes), FormatNumber(minutes / 60),
                             FormatNumber(minutes / 60 / 24), month.Longest >= 0 ? DurationText(month.Longest) : ""});
    } catch (const Exception& e) {
      row.insert(row.end(), {"?", "?", "?", "?", e.Message()});  // the log cannot be read now
    }
    rows.push_back(std::move(row));
  }
  ListView1->SetItems(std::move(rows));
  int row = 0;
  for (std::size_t i = 0; i < months_.size(); ++i)
    if (months_[i] == selected) row = static_cast<int>(i);
  ShowMonth(months_.empty() ? -1 : row);
}

void TFHistorico::ListView1SelectItem(TObject*) { ShowMonth(ListView1->ItemIndex()); }

void TFHistorico::ShowMonth(int row) {
  ListView1->SetItemIndex(row);
  if (row < 0 || row >= static_cast<int>(months_.size())) {
    Label2->SetCaption("Sess\xF5" "es:");
    Label3->SetCaption("Horas por dia:");
    ListView2->SetItems({});
    Chart1->SetData({}, {});
    return;
  }
  const TMonth month = months_[static_cast<std::size_t>(row)];
  Label2->SetCaption("Sess\xF5" "es de " + MonthCaption(month) + ":");
  Label3->SetCaption("Horas por dia em " + MonthCaption(month) + ":");
  std::vector<double> hours;
  try {
    auto log = std::make_shared<const TMonthLog>(TMonthLog::Read(MonthLogName(month), month));
    // The session the program is logging now has no end yet either.
    // Its connect line is in the log of the month it began in.
    TMonth running;
    const bool logging = Log != nullptr && Log->RunningSessionMonth(running) && running == month;
    for (double minutes : log->MinutesPerDay()) hours.push_back(minutes / 60);
    // Each row is made as the list shows it.
    const int count = log->SessionCount();
    ListView2->SetRowSource(count, [log, logging, count](int i) -> std::vector<std::string> {
      const TLogSession s = log->Session(i);
      if (s.Counts) return {StartText(s), s.EndStamp.data(), DurationText(s.End - s.Start)};
      const bool open = logging && i + 1 == count && log->EndsWithUnclosedConnect();
      return {StartText(s), open ? kOpen : kNoEnd, open && s.HasStart ? DurationText(Now() - s.Start) : ""};
    });
  } catch (const Exception& e) {
    ListView2->SetItems({{e.Message(), "", ""}});
  }
  std::vector<std::string> days;
  for (std::size_t d = 1; d <= hours.size(); ++d) days.push_back(std::to_string(d));
  Chart1->SetData(std::move(hours), std::move(days));
}

void TFHistorico::SetVisible(bool value) {
  // Closed, it gives back what the month's sessions took; Refresh reads
  // them again when it is opened.
  if (!value) {
    RefreshTimer->SetEnabled(false);
    ListView2->SetRowSource(0, nullptr);
  }
  TForm::SetVisible(value);
}
