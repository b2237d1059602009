// The main window: buttons, month totals, tray icon, banner marquee, and the
// connection log (poll, session log files, start-up recovery, totals).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/MonthLog.h"
#include "dialup/DialUp.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

class TFLinkhora : public TForm {
 public:
  explicit TFLinkhora(TComponent* AOwner);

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
  void Timer2Timer(TObject* Sender);

  // Operations.
  void UpdateSessionLog();
  void RecoverOpenSession();
  // Both month boxes, "M\xEAs Atual" and "M\xEAs Anterior".
  void ShowMonthTotals();
  void ShowStartupCaptions();
  // The end of each poll: the boxes again once a session has closed or the
  // month has turned.
  void MonthBoxesAfterPoll();

 private:
  // The month the boxes were last computed for, and whether each box shows
  // figures rather than its design captions.
  TMonth boxesMonth_;
  bool currentShown_ = false;
  bool previousShown_ = false;
  bool sessionWasOpen_ = false;
  // A disconnect line that was owed went on file: the boxes count it.
  bool closeWrittenLate_ = false;

  void WriteOwedLines();
  // Reads the marker into what is owed: its carried items, then the close
  // of its own session. Raises when it cannot be read.
  void TakeMarker();
  // The marker as the heartbeat writes it.
  void WriteMarker(const std::string& beatLine);
  // Again, where the last heartbeat could not write it for an open session.
  void WriteMarkerIfBehind();
  // Counts a poll against a marker not read yet; gives it up after `tries`,
  // and then says so.
  bool GiveUpMarkerAfter(int tries);
  // The last heartbeat line, and whether the marker holds it.
  std::string beatLine_;
  bool markerBehind_ = false;
  void SetStateText(const std::string& text);
  void SetSwitchCaptions(bool registered);
};

extern TFLinkhora* FLinkhora;

// Module-level state of the connection log and the marquee.
extern bool ConnectionSeen;
extern bool SessionOpen;
extern std::int32_t LetterIndex;
extern TTextFile LogFile;

// What the log is owed: a connect or disconnect line that could not be
// appended yet, or the close of a session a marker left open, which waits
// until its log can be read. Every poll tries them again, in order, and a
// new line goes behind them. While a session is open the marker carries
// them, so they outlive a crash.
struct TOwedLine {
  std::string FileName;
  std::string Line;
  // The close of a marker's session: the marker's first line ("stamp -
  // key") and its second, empty for a marker of one line.
  bool Close = false;
  std::string Beat;
  std::string Start;
  // Read back from a marker: it may have gone on file after the marker was
  // written, and may stand anywhere in the log since.
  bool Restored = false;
  // The marker could not be read at start: it is read before anything else
  // goes on file, and not replaced until then; after a few polls, or at
  // exit, it is given up so the lines behind it get their turn.
  bool ReadMarker = false;
  int Tries = 0;
};
extern std::vector<TOwedLine> OwedLines;
// The marker's session is closed in the program (or was closed by a start)
// but something is still owed: the marker goes once all of it is on file.
extern bool MarkerDeleteOwed;
// The open session's connect stamp and its month key ("stamp - key"), kept
// as the marker's second line so a connect line owed at a crash or exit is
// written by the next start.
extern std::string SessionStart;
// A failure of the poll has been shown; the next failure shows nothing
// until a poll has gone through without one.
extern bool FaultReported;

// Back to the state at program start (for tests).
void ResetLinkhoraModuleState();

extern const char* const kMarkerFileName;
extern const char* const kRunKey;
extern const char* const kRunValue;
std::string MonthLogFileName(TDateTime when);
// Six digits, as MonthKey writes them; nothing else names a month log.
bool IsMonthKey(const std::string& key);

// Appends a line on a line of its own, creating the file when it is missing:
// when the file's last line is already this line it is not written again
// (only flushed); when the file does not end with a line break one is put
// first. With `anywhere`, neither is a line the file holds at any place. A
// file that is not there is created; one that is there is never cut, even
// when it could not be looked up a moment before. Raises EInOutError.
void AppendLineOnce(const std::string& fileName, const std::string& line, bool anywhere = false);

// One copy per folder. The name of the folder's mutex: its full path in one
// letter case, backslashes (not allowed in a mutex name) as slashes.
std::string InstanceName(const std::string& folder);
// True when this copy is the folder's first; false when another copy runs
// there, which has been asked to show its main window.
bool ClaimFolder(const std::string& folder);
