// The history window: one row per month log in the log folder (the current
// month first), the sessions of the selected month and its hours online
// per day in a bar chart. Everything it shows comes from the month-log
// reader.
#pragma once

#include <string>
#include <vector>

#include "app/ConnectionLog.h"
#include "app/MonthLog.h"
#include "vcl/Chart.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/ListView.h"

class TFHistorico : public TForm {
 public:
  explicit TFHistorico(TComponent* AOwner);

  TLabel* Label1;        // "Meses:"
  TListView* ListView1;  // months
  TLabel* Label2;        // sessions of the month
  TListView* ListView2;  // sessions
  TLabel* Label3;        // hours per day
  TBarChart* Chart1;
  TTimer* RefreshTimer;

  // Reads the folder again; the selected month stays selected while its
  // log is there, else the first row is.
  void Refresh();
  // Refresh once the messages waiting now are handled: the poll that asks
  // for it ends first, and a big log never holds it up.
  void RefreshSoon();
  void ListView1SelectItem(TObject* Sender);
  void RefreshTimerTimer(TObject* Sender);
  void SetVisible(bool value) override;

  const std::vector<TMonth>& Months() const { return months_; }

  // Asked which session is running now, which has no end yet either.
  const TConnectionLog* Log = nullptr;

 private:
  void ShowMonth(int row);
  std::vector<TMonth> months_;
};

extern TFHistorico* FHistorico;

// "h:mm:ss" of a span of days.
std::string DurationText(TDateTime span);
