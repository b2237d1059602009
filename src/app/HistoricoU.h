// The history window: one row per month log in the log folder (the current
// month first), or per billing cycle when cycles start on another day than
// the 1st; the sessions of the selected month or cycle and its hours online
// per day in a bar chart; the export of sessions to a CSV file. Everything
// it shows comes from the month-log reader.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "log/ConnectionLog.h"
#include "log/Cycle.h"
#include "log/MonthLog.h"
#include "log/Periods.h"
#include "log/Tariff.h"
#include "vcl/Chart.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/ListView.h"

class TFHistorico : public TForm {
 public:
  // `log` is asked which session is running now, which has no end yet either.
  TFHistorico(TComponent* AOwner, const IRunningSession& log);

  TLabel* LabelPeriodos;        // "Meses:" or "Ciclos:"
  TLabel* LabelPrevisao;        // with an allowance or a tariff, the current cycle's forecast
  TListView* ListaPeriodos;  // months or cycles
  TLabel* LabelSessoes;        // sessions of the month
  TListView* ListaSessoes;  // sessions
  TLabel* LabelGrafico;        // hours per day
  TBarChart* GraficoHoras;
  TTimer* RefreshTimer;
  TBitBtn* Exportar;  // "Exportar..."

  // Reads the folder and the allowance's settings again; the selected month
  // or cycle stays selected while a log of it is there, else the first row
  // is.
  void Refresh();
  // Refresh once the messages waiting now are handled: the poll that asks
  // for it ends first, and a big log never holds it up.
  void RefreshSoon();
  // The main window's news that what the logs show changed: an open
  // window reads them again soon.
  void LogsChanged(TObject* Sender);
  void ListaPeriodosSelectItem(TObject* Sender);
  void RefreshTimerTimer(TObject* Sender);
  // Asks where to save the selected period's sessions, or every session,
  // and writes them; a file that cannot be written gets one box.
  void ExportarClick(TObject* Sender);
  void SetVisible(bool value) override;

  // The rows of the list: calendar months when cycles start on the 1st.
  const std::vector<TCycle>& Periods() const { return periods_; }
  bool ShowsCycles() const { return cycles_; }

 private:
  const IRunningSession* Log;
  void ShowPeriod(int row);
  void ShowMonth(TMonth month);
  void ShowCycle(const TCycle& cycle);
  // `cycle`: the period the sessions are priced in.
  void ShowSessions(const std::function<TPeriodSessions()>& read, const TCycle& cycle);
  // Which columns the lists have: a set of TColumns bits.
  void UseColumns(unsigned kind);
  // The window, its lists, chart and button `extra` pixels wider than
  // designed, at 96 pixels per inch.
  void Widen(int extra);
  int widened_ = 0;
  enum TColumns : unsigned { kCycles = 1, kShare = 2, kCost = 4 };
  std::vector<TMonth> logs_;     // the month logs of the folder
  std::vector<TCycle> periods_;  // the rows
  // The sessions of the period to show as the last refresh read them, until shown.
  TMonthLog::TKept readLogs_;
  bool cycles_ = false;
  TLimitSettings limit_;
  std::optional<TTariff> tariff_;
  unsigned columns_ = 0;  // which set of columns the lists have
};

extern TFHistorico* FHistorico;

// "h:mm:ss" of a span of days.
std::string DurationText(TDateTime span);
