// The main window: buttons, month boxes, tray icon, banner marquee, the
// status text; the poll drives the connection log and shows what it answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FaultBoxes.h"
#include "log/ConnectionLog.h"
#include "log/Allowance.h"
#include "log/LimitStop.h"
#include "log/LogFormat.h"
#include "dialup/DialUp.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

class TFLinkhora : public TForm {
 public:
  // `log` is the program's connection log, which outlives the window.
  TFLinkhora(TComponent* AOwner, TConnectionLog& log);

  // Components, in creation order (the marquee addresses the letters by index).
  TPanel* Panel1;
  TRxSpeedButton* RxSpeedButton1;  // "Inicializar"
  TRxSpeedButton* RxSpeedButton2;  // "Esconder"
  TRxSpeedButton* RxSpeedButton3;  // "Arquivo"
  TRxSpeedButton* RxSpeedButton4;  // "Sobre"
  TRxSpeedButton* RxSpeedButton5;  // "Fechar"
  TRxSpeedButton* RxSpeedButton6;  // left arrow: month totals again
  TRxSpeedButton* RxSpeedButton7;  // right arrow
  TRxSpeedButton* RxSpeedButton8;  // "Velocidade"
  TPanel* Panel2;                  // status line
  TPanel* Panel4;                  // banner
  TLabel* Letters[30];             // Label2 .. Label31
  TPanel* Panel3;                  // previous month
  TLabel* Label35;
  TLabel* Label36;
  TLabel* Label37;
  TLabel* Label38;
  TPanel* Panel5;  // current month
  TLabel* Label1;
  TLabel* Label32;
  TLabel* Label33;
  TLabel* Label34;
  TDialUp* DialUp;
  TTimer* Timer1;
  TRxTrayIcon* RxTrayIcon1;
  TPopupMenu* PopupMenu1;
  TMenuItem* Inicializar;
  TMenuItem* Fechar1;
  TTimer* Timer2;
  TMenuItem* LimiteMensal;  // after the banner's components, so their order stays
  TMenuItem* Tarifa;
  // "Manter conex\xE3o": in the menu only while the hang-up at the limit counts down.
  TMenuItem* ManterConexao;

  // Handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void DialUpActiveConnection(TObject* Sender, std::int32_t Handle, TRasConnStatusA Status,
                              const std::string& StatusString, const char* EntryName, int EntryNameHigh,
                              const char* DeviceType, int DeviceTypeHigh, const char* DeviceName,
                              int DeviceNameHigh);
  void RxSpeedButton2Click(TObject* Sender);
  void RxSpeedButton3Click(TObject* Sender);
  void RxSpeedButton4Click(TObject* Sender);
  void RxSpeedButton5Click(TObject* Sender);
  void RxSpeedButton6Click(TObject* Sender);
  void RxSpeedButton7Click(TObject* Sender);
  void RxSpeedButton8Click(TObject* Sender);
  void InicializarClick(TObject* Sender);
  void RxTrayIcon1DblClick(TObject* Sender);
  // Another copy started in this folder: the window comes up as from the tray.
  void ShowRequested(TObject* Sender);
  void Suspending(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void LimiteMensalClick(TObject* Sender);
  // The limit's box saved new settings.
  void LimitSaved(TObject* Sender);
  void TarifaClick(TObject* Sender);
  // The tariff's box saved a new tariff.
  void TariffSaved(TObject* Sender);
  // The tariff in the registry, read again at each poll.
  void FollowTariff();
  void FollowLimit();
  void TakeLimit(const TLimitSettings& settings);
  // The connection stays up for the rest of the cycle, past the limit.
  void ManterConexaoClick(TObject* Sender);

  // Operations.
  void RecoverOpenSession();
  // Both month boxes, "M\xEAs Atual" and "M\xEAs Anterior".
  void ShowMonthTotals();
  void ShowStartupCaptions();
  // The end of each poll: the boxes again once a session has closed or the
  // month has turned.
  void MonthBoxesAfterPoll();
  // With a limit or a tariff, the cycle's use (and cost) as the tip's
  // second line; with a limit, a warning once a threshold is reached.
  void ShowCycleUse();

  // The connection log: the session state and every file it writes.
  TConnectionLog& Log;
  // A session closed, the month or the cycle turned, or the allowance's
  // settings changed: what the logs show is to be read again.
  TNotifyEvent OnLogsChanged;
  // The allowance: its settings and the current cycle's use.
  TCycleUse Use;
  // The hang-up at the limit.
  TLimitStop Stop;

 private:
  // The month the boxes were last computed for, and whether each box shows
  // figures rather than its design captions.
  TMonth boxesMonth_;
  bool currentShown_ = false;
  bool previousShown_ = false;
  // The billing cycle of the last poll; whether the poll now is in another.
  TCycle cycle_;
  bool CycleTurned();
  // What each fault met since the start has shown: one box per fault.
  TFaultBoxes faults_;

  // The tip's first line (and the status line) and its second.
  std::string stateText_ = "Linkhora";
  std::string usageText_;
  // The status text and the tray after a poll that opened or closed a session.
  void ShowSessionChange(const TConnectionLog::TPollResult& poll);
  void SetStateText(const std::string& text);
  void SetUsageText(const std::string& text);
  void Warn(const std::string& text);
  // The hang-up at the limit, at each poll: told, counted down, done.
  // True where it told the user this poll.
  bool StopAtLimit(std::int64_t seconds);
  void ShowKeepItem(bool shown);
  // The names of the connections the month logs hold.
  TNames ConnectionsSeen() const;
  // The connections the last poll's listing told of: handle and name.
  std::vector<std::pair<std::int32_t, std::string>> listed_;
  bool keepRead_ = false;
  void SetSwitchCaptions(bool registered);
  // Runs `work`; a fault it raises is met at `step`, then passed on.
  template <class F>
  void MetAt(TFaultBoxes::TStep step, bool mayShow, F&& work);
  void ShowPollFaults(const TStepErrors& log, const TStepErrors& totals);
};

extern TFLinkhora* FLinkhora;

// The banner marquee's next letter.
extern std::int32_t LetterIndex;

// Back to the state at program start (for tests).
void ResetLinkhoraModuleState();
