#include "app/LinkhoraU.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>

#include "app/HistoricoU.h"
#include "app/LimiteU.h"
#include "log/MonthLog.h"
#include "app/RunKey.h"
#include "app/SobreU.h"
#include "app/TarifaU.h"
#include "app/WorkingFolder.h"
#include "res/resource.h"
#include "speed/VelocidadeU.h"
#include "vcl/Registry.h"

TFLinkhora* FLinkhora = nullptr;

// The banner's next letter, by component index.
std::int32_t LetterIndex = 9;

namespace {
const char* const kConnectedSince = "Conectado desde ";
const char* const kDisconnectedAt = "Desconectado em ";

const char* const kStartCaptionOff = "Inicializar com Windows";
const char* const kButtonCaptionOff = "Inicializar";
const char* const kStartCaptionOn = "N\xE3o inicializar com Windows";
const char* const kButtonCaptionOn = "N\xE3o inicializar";

struct TLetterLayout {
  const char* caption;
  int left;
  int width;   // 0: fits its letter
  int height;
  bool centred;
};

const TLetterLayout kLetters[30] = {
    {"T", 38, 36, 59, false}, {"o", 58, 0, 0, false},  {"v", 63, 0, 0, false},   {"r", 72, 0, 0, false},
    {"i", 86, 12, 54, false}, {"D", 100, 43, 59, false}, {"e", 129, 0, 0, false}, {"s", 136, 0, 0, false},
    {"e", 142, 0, 0, false},  {"n", 148, 0, 0, false},  {"v", 158, 0, 0, false},  {"o", 165, 0, 0, false},
    {"l", 173, 18, 59, false}, {"v", 179, 0, 0, false}, {"i", 186, 0, 0, false},  {"m", 191, 0, 0, false},
    {"e", 205, 0, 0, false},  {"n", 212, 0, 0, false},  {"t", 222, 0, 0, false},  {"o", 226, 0, 0, false},
    {"d", 239, 18, 53, false}, {"e", 250, 0, 0, false}, {"S", 263, 39, 59, false}, {"o", 282, 0, 0, false},
    {"f", 281, 24, 59, true}, {"t", 297, 0, 0, false},  {"w", 302, 0, 0, false},  {"a", 313, 0, 0, false},
    {"r", 323, 0, 0, false},  {"e", 329, 0, 0, false},
};
}  // namespace

// ---------------------------------------------------------------- the window

TFLinkhora::TFLinkhora(TComponent* AOwner, TConnectionLog& log) : TForm(AOwner), Log(log) {
  Name = "FLinkhora";
  SetCaption("FLinkhora");
  BorderStyle = bsNone;
  Position = poScreenCenter;
  SetBounds(372, 201, 379, 269);
  SetColor(clBtnFace);
  OnCreate = MakeMethod<&TFLinkhora::FormCreate>(this);
  OnDestroy = MakeMethod<&TFLinkhora::FormDestroy>(this);
  if (Application != nullptr) {
    Application->OnShowRequest = MakeMethod<&TFLinkhora::ShowRequested>(this);
    Application->OnSuspend = MakeMethod<&TFLinkhora::Suspending>(this);
  }

  auto panel = [this](const char* name, TControl* parent, int l, int t, int w, int h, TAlign align) {
    auto* p = new TPanel(this, parent);
    p->Name = name;
    p->BevelInner = bvLowered;
    p->BevelOuter = bvRaised;
    p->SetBounds(l, t, w, h);
    p->SetAlign(align);
    return p;
  };
  auto button = [this](const char* name, const char* caption, int l, int t, int w, int h) {
    return Place<TRxSpeedButton>(this, Panel1, name, caption, l, t, w, h);
  };
  auto label = [this](const char* name, TControl* parent, const char* caption, int l, int t) {
    return Place<TLabel>(this, parent, name, caption, l, t);
  };

  Panel1 = panel("Panel1", this, 0, 0, 379, 269, alClient);
  RxSpeedButton1 = button("RxSpeedButton1", kButtonCaptionOff, 2, 54, 125, 25);
  RxSpeedButton2 = button("RxSpeedButton2", "Esconder", 127, 54, 125, 25);
  RxSpeedButton3 = button("RxSpeedButton3", "Arquivo", 252, 54, 125, 25);
  RxSpeedButton4 = button("RxSpeedButton4", "Sobre", 127, 79, 125, 25);
  RxSpeedButton5 = button("RxSpeedButton5", "Fechar", 252, 79, 125, 25);
  RxSpeedButton6 = button("RxSpeedButton6", "", 2, 197, 187, 50);
  RxSpeedButton7 = button("RxSpeedButton7", "", 189, 197, 188, 50);
  RxSpeedButton8 = button("RxSpeedButton8", "Velocidade", 2, 79, 125, 25);
  RxSpeedButton6->Glyph = IDB_ARROW_LEFT;
  RxSpeedButton7->Glyph = IDB_ARROW_RIGHT;
  RxSpeedButton1->SetOnClick(MakeMethod<&TFLinkhora::InicializarClick>(this));
  RxSpeedButton2->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton2Click>(this));
  RxSpeedButton3->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton3Click>(this));
  RxSpeedButton4->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton4Click>(this));
  RxSpeedButton5->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton5Click>(this));
  RxSpeedButton6->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton6Click>(this));
  RxSpeedButton7->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton7Click>(this));
  RxSpeedButton8->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton8Click>(this));

  Panel2 = panel("Panel2", Panel1, 2, 247, 375, 20, alBottom);
  Panel2->Alignment = taLeftJustify;
  Panel2->SetCaption(" Aguarde...");

  Panel4 = panel("Panel4", Panel1, 2, 2, 375, 52, alTop);
  Panel4->SetColor(clBlack);
  TFont letterFont;
  letterFont.Name = "Cornet";
  letterFont.Height = -35;
  letterFont.Color = clBlue;
  for (int i = 0; i < 30; ++i) {
    const TLetterLayout& l = kLetters[i];
    TLabel* letter = label(("Label" + std::to_string(i + 2)).c_str(), Panel4, l.caption, l.left, 3);
    letter->SetFont(letterFont);
    letter->Transparent = true;
    letter->AutoSize = l.width == 0;
    if (l.width != 0) letter->SetBounds(l.left, 3, l.width, l.height);
    if (l.centred) letter->Alignment = taCenter;
    letter->SetVisible(false);
    Letters[i] = letter;
  }

  TFont bold = Font();
  bold.Bold = true;
  Panel3 = panel("Panel3", Panel1, 2, 104, 187, 93, alNone);
  Label35 = label("Label35", Panel3, "M\xEAs Anterior", 9, 10);
  Label36 = label("Label36", Panel3, "Minuto(s):", 10, 30);
  Label37 = label("Label37", Panel3, "Hora(s):", 10, 50);
  Label38 = label("Label38", Panel3, "Dia(s):", 10, 70);
  Panel5 = panel("Panel5", Panel1, 189, 104, 188, 93, alNone);
  Label1 = label("Label1", Panel5, "Minuto(s):", 10, 30);
  Label32 = label("Label32", Panel5, "Hora(s):", 10, 50);
  Label33 = label("Label33", Panel5, "Dia(s):", 10, 70);
  Label34 = label("Label34", Panel5, "M\xEAs Atual", 9, 10);
  for (TLabel* title : {Label35, Label34}) {
    title->AutoSize = false;
    title->Alignment = taCenter;
    title->SetBounds(9, 10, 169, 13);
    title->SetFont(bold);
  }

  DialUp = new TDialUp(this);
  DialUp->Name = "DialUp";
  DialUp->SetDialMode(dmAsync);
  DialUp->SetLanguage(Portuguese);
  DialUp->SetOnActiveConnection(MakeMethod<&TFLinkhora::DialUpActiveConnection>(this));

  Timer1 = new TTimer(this);
  Timer1->Name = "Timer1";
  Timer1->SetInterval(15000);
  Timer1->SetOnTimer(MakeMethod<&TFLinkhora::Timer1Timer>(this));

  RxTrayIcon1 = new TRxTrayIcon(this);
  RxTrayIcon1->Name = "RxTrayIcon1";
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->Name = "PopupMenu1";
  Inicializar = new TMenuItem(this);
  Inicializar->Name = "Inicializar";
  Inicializar->SetCaption(kStartCaptionOff);
  Inicializar->SetOnClick(MakeMethod<&TFLinkhora::InicializarClick>(this));
  PopupMenu1->Add(Inicializar);
  Fechar1 = new TMenuItem(this);
  Fechar1->Name = "Fechar1";
  Fechar1->SetCaption("Fechar");
  Fechar1->SetOnClick(MakeMethod<&TFLinkhora::RxSpeedButton5Click>(this));
  PopupMenu1->Add(Fechar1);

  Timer2 = new TTimer(this);
  Timer2->Name = "Timer2";
  Timer2->SetEnabled(false);
  Timer2->SetInterval(100);
  Timer2->SetOnTimer(MakeMethod<&TFLinkhora::Timer2Timer>(this));

  LimiteMensal = new TMenuItem(this);
  LimiteMensal->Name = "LimiteMensal";
  LimiteMensal->SetCaption("Limite mensal...");
  LimiteMensal->SetOnClick(MakeMethod<&TFLinkhora::LimiteMensalClick>(this));
  Tarifa = new TMenuItem(this);
  Tarifa->Name = "Tarifa";
  Tarifa->SetCaption("Tarifa...");
  Tarifa->SetOnClick(MakeMethod<&TFLinkhora::TarifaClick>(this));
  // Before "Fechar", which stays the last item.
  PopupMenu1->Remove(Fechar1);
  PopupMenu1->Add(LimiteMensal);
  PopupMenu1->Add(Tarifa);
  PopupMenu1->Add(Fechar1);

  ManterConexao = new TMenuItem(this);
  ManterConexao->Name = "ManterConexao";
  ManterConexao->SetCaption("Manter conex\xE3o");
  ManterConexao->SetOnClick(MakeMethod<&TFLinkhora::ManterConexaoClick>(this));

  // The tray icon enters the tray once everything is loaded.
  RxTrayIcon1->SetHint("Linkhora");
  RxTrayIcon1->SetIcon(IDI_TRAY_STATIC);
  constexpr int kFrames[] = IDI_TRAY_FRAMES;
  static_assert(std::size(kFrames) == IDI_TRAY_FRAME_COUNT);
  RxTrayIcon1->SetIcons(std::vector<int>(std::begin(kFrames), std::end(kFrames)));
  RxTrayIcon1->SetInterval(200);
  RxTrayIcon1->SetPopupMenu(PopupMenu1);
  RxTrayIcon1->SetOnDblClick(MakeMethod<&TFLinkhora::RxTrayIcon1DblClick>(this));
  RxTrayIcon1->SetActive(true);
}

// ---------------------------------------------------------------- start and end

void TFLinkhora::FormCreate(TObject*) {
  // Drop the references taken by the imports; FormDestroy takes them back.
  winapi::Modules().FreeLibrary(winapi::Modules().GetModuleHandleA("OLEAUT32"));
  winapi::Modules().FreeLibrary(winapi::Modules().GetModuleHandleA("OLE32"));
  // A log the totals cannot read must not keep the recovery from running:
  // every step runs, and the first error is shown once they are all done.
  TStepErrors errors;
  errors.Run([this] { MetAt(TFaultBoxes::TStep::Totals, true, [this] { ShowMonthTotals(); }); });
  errors.Run([this] { ShowStartupCaptions(); });
  // What the recovery could not write is owed now, and the polls do not
  // show its fault a second time.
  errors.Run([this, &errors] { MetAt(TFaultBoxes::TStep::Log, !errors.Failed(), [this] { RecoverOpenSession(); }); });
  // After the recovery, which may have closed a session of the cycle.
  Use.Settings = ReadLimitSettings();
  Use.Tariff = ReadTariff();
  errors.Run([this] { ShowCycleUse(); });
  errors.Raise();
}

template <class F>
void TFLinkhora::MetAt(TFaultBoxes::TStep step, bool mayShow, F&& work) {
  try {
    work();
  } catch (const Exception&) {
    faults_.Met(step, std::current_exception(), mayShow);
    throw;
  }
}

void TFLinkhora::FormDestroy(TObject*) {
  if (Application != nullptr && Application->OnShowRequest.Object() == this) Application->OnShowRequest = {};
  if (Application != nullptr && Application->OnSuspend.Object() == this) Application->OnSuspend = {};
  if (FLimite != nullptr && FLimite->OnSaved.Object() == this) FLimite->OnSaved = {};
  if (FTarifa != nullptr && FTarifa->OnSaved.Object() == this) FTarifa->OnSaved = {};
  // Nothing is shown at the end: what fails, the marker keeps.
  TStepErrors ignored;
  Log.Exit(ignored);
  winapi::Modules().LoadLibraryA("OLEAUT32");
  winapi::Modules().LoadLibraryA("OLE32");
}

void TFLinkhora::RecoverOpenSession() {
  TStepErrors errors;
  Log.RecoverOpenSession(errors);
  errors.Raise();
}

// ---------------------------------------------------------------- the poll

void TFLinkhora::Timer1Timer(TObject*) {
  // The log runs the poll's steps in their order, the listing among them.
  // The folder's lock file held by another program: each poll tries it
  // again. A copy of ours that took it first logs the same link.
  if (FolderClaim() == TFolderClaim::Held) {
    const TFolderClaim claim = ClaimFolderAgain();
    if (claim == TFolderClaim::OtherCopy) {
      Timer1->SetEnabled(false);
      Application->Terminate();
      return;
    }
    if (claim == TFolderClaim::Ours) Log.FolderTaken();
  }
  TStepErrors errors;
  ShowSessionChange(Log.Poll(
      [this] {
        listed_.clear();
        DialUp->ListActiveConnections();
      },
      errors));
  TStepErrors totals;
  totals.Run([this] { MonthBoxesAfterPoll(); });
  FollowLimit();
  FollowTariff();
  errors.Run([this] { ShowCycleUse(); });
  ShowPollFaults(errors, totals);
}

namespace {
std::exception_ptr FirstOf(const TStepErrors& errors) {
  try {
    errors.Raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}
}  // namespace

// One error box per fault: a fault that lasts, or that another step told
// already, is not shown again at every poll.
void TFLinkhora::ShowPollFaults(const TStepErrors& log, const TStepErrors& totals) {
  std::exception_ptr shown;
  if (!log.Failed())
    faults_.WentThrough(TFaultBoxes::TStep::Log);
  else if (faults_.Met(TFaultBoxes::TStep::Log, FirstOf(log)))
    shown = FirstOf(log);
  if (totals.Failed() && faults_.Met(TFaultBoxes::TStep::Totals, FirstOf(totals), !shown)) shown = FirstOf(totals);
  if (shown) std::rethrow_exception(shown);
}

void TFLinkhora::DialUpActiveConnection(TObject*, std::int32_t Handle, TRasConnStatusA, const std::string&,
                                        const char* EntryName, int EntryNameHigh, const char*, int, const char*, int) {
  // The entry's name up to its zero, never past the array.
  const std::size_t size = EntryNameHigh < 0 ? 0 : static_cast<std::size_t>(EntryNameHigh) + 1;
  const char* end = static_cast<const char*>(std::memchr(EntryName, '\0', size));
  const std::string name(EntryName, end != nullptr ? static_cast<std::size_t>(end - EntryName) : size);
  listed_.emplace_back(Handle, name);
  Log.ConnectionListed(name);
}

void TFLinkhora::ShowSessionChange(const TConnectionLog::TPollResult& poll) {
  // The poll's own instant: the status text says what the log says.
  switch (poll.Change) {
    case TConnectionLog::TChange::Opened:
      RxTrayIcon1->SetAnimated(true);
      SetStateText(kConnectedSince + TimeStamp(poll.At));
      break;
    case TConnectionLog::TChange::Closed:
      RxTrayIcon1->SetAnimated(false);
      SetStateText(kDisconnectedAt + TimeStamp(poll.At));
      break;
    case TConnectionLog::TChange::None:
      break;
  }
}

void TFLinkhora::SetStateText(const std::string& text) {
  stateText_ = text;
  Panel2->SetCaption(text);
  SetUsageText(usageText_);
}

// The tips of Windows 2000 and later show a line break as one, in up to 127
// characters; the older ones show a blank there, in one line of 63.
void TFLinkhora::SetUsageText(const std::string& text) {
  usageText_ = text;
  RxTrayIcon1->SetHint(text.empty() ? stateText_ : stateText_ + "\n" + text);
}

// ---------------------------------------------------------------- month totals

namespace {
void ShowFigures(TLabel* minutesLabel, TLabel* hoursLabel, TLabel* daysLabel, double minutes) {
  minutesLabel->SetCaption("Minuto(s): " + FormatNumber(minutes));
  hoursLabel->SetCaption("Horas(s): " + FormatNumber(minutes / 60));
  daysLabel->SetCaption("Dias(s): " + FormatNumber(minutes / 60 / 24));
}

void ShowDesignCaptions(TLabel* minutesLabel, TLabel* hoursLabel, TLabel* daysLabel) {
  minutesLabel->SetCaption("Minuto(s):");
  hoursLabel->SetCaption("Hora(s):");
  daysLabel->SetCaption("Dia(s):");
}
}  // namespace

void TFLinkhora::ShowMonthTotals() {
  const TMonth month = MonthOf(Now());
  // A box never keeps one month's figures under another month's title: once
  // the month has turned, a box whose log is missing shows zero.
  const bool turned = boxesMonth_.Year != 0 && !(boxesMonth_ == month);
  boxesMonth_ = month;
  std::exception_ptr error;
  auto box = [&](TMonth m, TLabel* minutesLabel, TLabel* hoursLabel, TLabel* daysLabel, bool& shown) {
    try {
      const std::string logName = MonthLogName(m);
      if (FileExists(logName)) {
        ShowFigures(minutesLabel, hoursLabel, daysLabel, MonthTotalMinutes(m));
        shown = true;
      } else if (turned && shown) {
        ShowFigures(minutesLabel, hoursLabel, daysLabel, 0);
      }
    } catch (...) {
      if (turned && shown) {
        ShowDesignCaptions(minutesLabel, hoursLabel, daysLabel);
        shown = false;
      }
      if (!error) error = std::current_exception();
    }
  };
  box(month, Label1, Label32, Label33, currentShown_);
  box(PreviousMonth(month), Label36, Label37, Label38, previousShown_);
  if (error) std::rethrow_exception(error);
  faults_.WentThrough(TFaultBoxes::TStep::Totals);
}

void TFLinkhora::MonthBoxesAfterPoll() {
  const bool closed = Log.ClosedSinceAsked();
  // A disconnect line went on file: the cycle's logs are read again too.
  // While the session's lines are still owed, the logs would not hold it.
  TDateTime start = 0, end = 0;
  if (closed && Log.Owes() && Log.LastClosedSession(start, end)) {
    // A connection the limit does not count adds nothing.
    if (SessionCounts(Use.Settings.Connection, Log.LastClosedNames().All())) Use.AddClosed(start, end);
  }
  else if (closed)
    Use.Invalidate();
  const bool cycleTurned = CycleTurned();
  if (!closed && MonthOf(Now()) == boxesMonth_) {
    // A cycle that starts on another day than the 1st turns within the
    // month: the history's rows turn with it.
    if (cycleTurned && OnLogsChanged) OnLogsChanged(this);
    return;
  }
  if (OnLogsChanged) OnLogsChanged(this);
  ShowMonthTotals();
}

bool TFLinkhora::CycleTurned() {
  const TCycle cycle = CycleOf(Now(), Use.Settings.StartDay);
  const bool turned = cycle_.End != 0 && !(cycle == cycle_);
  cycle_ = cycle;
  return turned;
}

void TFLinkhora::RxSpeedButton6Click(TObject*) { ShowMonthTotals(); }

// ---------------------------------------------------------------- the limit

void TFLinkhora::ShowCycleUse() {
  if (Use.Settings.Hours == 0 && !Use.Tariff) {
    SetUsageText("");
    Stop.Cancel();
    ShowKeepItem(false);
    return;
  }
  // The logs are read only when a session closed, the cycle turned or the
  // settings changed; each poll in between adds the running session.
  const TDateTime now = Now();
  if (Use.NeedsRecount(now)) {
    // No figure while the logs cannot be read, and no box of its own: the
    // totals and the poll tell of the fault; each poll tries again.
    try {
      Use.Recount(now);
    } catch (const Exception&) {
      SetUsageText("");
      return;
    }
  }
  TDateTime start = 0, lastPoll = 0;
  const bool running =
      Log.RunningSession(start, lastPoll) && SessionCounts(Use.Settings.Connection, Log.SessionNames().All());
  const std::int64_t seconds = Use.Seconds(running, start, lastPoll);
  const std::optional<TCycleCost> cost = Use.Cost(running, start, lastPoll);
  SetUsageText(cost ? UsageCostCaption(seconds, Use.Settings.Hours, cost->Cents())
                    : UsageCaption(seconds, Use.Settings.Hours));
  if (Use.Settings.Hours == 0) {
    Stop.Cancel();
    ShowKeepItem(false);
    return;
  }
  // Where the cycle is heading: in each warning, and a warning of its own
  // once it passes the allowance.
  const std::optional<TForecast> forecast = Use.Forecast(now, running, start, lastPoll);
  const TWarning due = Use.WarningDue(seconds);
  // The hang-up's notice tells of the whole limit too: one balloon.
  if (StopAtLimit(seconds)) return;
  if (due != TWarning::None) {
    std::string text = WarningText(due, seconds, Use.Settings, Use.Cycle());
    if (forecast) text += " " + ForecastText(*forecast) + ".";
    Warn(text);
  } else if (Use.ForecastWarningDue(forecast, seconds)) {
    Warn(ForecastWarningText(*forecast, Use.Settings, Use.Cycle()));
  }
}

namespace {
const char* const kKeepValue = "ManterCiclo";
const char* const kHangUpBalloon =
    "Limite mensal atingido: a conex\xE3o ser\xE1 encerrada em 60 segundos. Para mant\xEA-la neste ciclo, "
    "escolha \"Manter conex\xE3o\" no menu do \xED" "cone.";
const char* const kHangUpBox =
    "Limite mensal atingido: a conex\xE3o ser\xE1 encerrada em 60 segundos. Manter a conex\xE3o neste ciclo?";

std::uint32_t KeptCycle() {
  TRegistry registry(winapi::kKeyQueryValue);
  registry.RootKey = winapi::kHkeyCurrentUser;
  std::uint32_t tag = 0;
  if (!registry.OpenKey(kSettingsKey, false) || !registry.ReadDword(kKeepValue, tag)) return 0;
  return tag;
}
}  // namespace

// Read when the limit's box opens: a connection seen in any month may be
// the one to count, one of last month's too. A log that cannot be read
// names none.
TNames TFLinkhora::ConnectionsSeen() const {
  std::vector<TMonth> months;
  for (const std::string& name : winapi::Files().FindFiles(kMonthLogPattern)) {
    TMonth m;
    if (MonthOfLogName(name, m) && std::find(months.begin(), months.end(), m) == months.end()) months.push_back(m);
  }
  return TMonthLog::ReadRows(std::move(months), TMonth{}).Connections;
}

bool TFLinkhora::StopAtLimit(std::int64_t seconds) {
  const TCycle& cycle = Use.Cycle();
  // Kept for a cycle across restarts: the registry's tag counts only for
  // its own cycle.
  if (!keepRead_) {
    keepRead_ = true;
    const std::uint32_t kept = KeptCycle();
    if (WarnedIn(kept, cycle)) Stop.Keep(kept);
  }
  TLimitStop::TPoll poll;
  poll.Enabled = Use.Settings.HangUp && RasHangUpAvailable();
  poll.Reached = seconds >= static_cast<std::int64_t>(Use.Settings.Hours) * 3600;
  poll.Cycle = CycleTag(cycle);
  const std::string& counted = Use.Settings.Connection;
  for (const auto& connection : listed_)
    if (ConnectionCounts(counted, connection.second)) poll.Listed.push_back(connection.first);
  poll.Tick = TickCount();
  const TLimitStop::TAction action = Stop.Poll(poll);
  ShowKeepItem(Stop.CountingDown());
  switch (action) {
    case TLimitStop::TAction::Announce:
      // The countdown runs meanwhile: a box left unanswered does not keep
      // the connection.
      if (!RxTrayIcon1->ShowBalloonHint("Linkhora", kHangUpBalloon) && Application != nullptr &&
          Application->MessageBox(kHangUpBox, "Linkhora", kMbYesNo | kMbIconWarning) == kIdYes)
        ManterConexaoClick(this);
      return true;
    case TLimitStop::TAction::HangUp:
      // The counted connections only; the next poll logs the drop.
      for (const std::int32_t handle : Stop.ToHangUp()) RasHangUpA(handle);
      return false;
    case TLimitStop::TAction::None:
      return false;
  }
  return false;
}

void TFLinkhora::ShowKeepItem(bool shown) {
  const auto& items = PopupMenu1->Items();
  const bool there = std::find(items.begin(), items.end(), ManterConexao) != items.end();
  if (shown == there) return;
  if (!shown) {
    PopupMenu1->Remove(ManterConexao);
    return;
  }
  // Before "Fechar", which stays the last item.
  PopupMenu1->Remove(Fechar1);
  PopupMenu1->Add(ManterConexao);
  PopupMenu1->Add(Fechar1);
}

void TFLinkhora::ManterConexaoClick(TObject*) {
  const std::uint32_t tag = CycleTag(Use.Cycle());
  Stop.Keep(tag);
  ShowKeepItem(false);
  // Remembered for the cycle; a registry that refuses it keeps it for this run.
  try {
    TRegistry registry;
    registry.RootKey = winapi::kHkeyCurrentUser;
    if (registry.OpenKey(kSettingsKey, true)) registry.WriteDword(kKeepValue, tag);
  } catch (const ERegistryException&) {
  }
}

// A balloon where the shell has them; a box where it has not.
void TFLinkhora::Warn(const std::string& text) {
  if (RxTrayIcon1->ShowBalloonHint("Linkhora", text)) return;
  if (Application != nullptr) Application->MessageBox(text, "Linkhora", kMbOk | kMbIconWarning);
}

void TFLinkhora::LimiteMensalClick(TObject*) {
  if (FLimite == nullptr) FLimite = new TFLimite(Owner());
  FLimite->OnSaved = MakeMethod<&TFLinkhora::LimitSaved>(this);
  // The connections seen: those of the logs, and the ones up now.
  TNames names = ConnectionsSeen();
  for (const std::string& name : Log.SessionNames().All()) names.push_back(name);
  for (const auto& connection : listed_) names.push_back(connection.second);
  names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
  FLimite->ShowSettings(Use.Settings, RasHangUpAvailable(), names);
  FLimite->ShowModal();
}

void TFLinkhora::LimitSaved(TObject*) {
  // As it reads back, so that the next poll finds nothing changed.
  TakeLimit(ReadLimitSettings());
  ShowCycleUse();
}

// As the tariff: the box of a copy in another folder, or a hand, may change
// the limit; the tip, the warnings and an open history follow at the next poll.
void TFLinkhora::FollowLimit() {
  const TLimitSettings settings = ReadLimitSettings();
  if (!(settings == Use.Settings)) TakeLimit(settings);
}

void TFLinkhora::TakeLimit(const TLimitSettings& settings) {
  Use.Settings = settings;
  // New settings, new thresholds: what was told of the old ones may be
  // told again of these.
  Use.ForgetWarnings();
  Use.Invalidate();
  // An open history turns from months to cycles, or back, and its shares.
  if (OnLogsChanged) OnLogsChanged(this);
}

void TFLinkhora::TarifaClick(TObject*) {
  if (FTarifa == nullptr) FTarifa = new TFTarifa(Owner());
  FTarifa->OnSaved = MakeMethod<&TFLinkhora::TariffSaved>(this);
  FTarifa->ShowTariff(Use.Tariff);
  FTarifa->ShowModal();
}

// The box of a copy in another folder (the settings are the user's, not
// the folder's) or a hand may change the tariff: the tip and an open
// history follow at the next poll.
void TFLinkhora::FollowTariff() {
  const std::optional<TTariff> tariff = ReadTariff();
  if (tariff == Use.Tariff) return;
  Use.Tariff = tariff;
  Use.Invalidate();
  if (OnLogsChanged) OnLogsChanged(this);
}

void TFLinkhora::TariffSaved(TObject*) {
  // As it reads back: a tariff that charges nothing is none.
  Use.Tariff = ReadTariff();
  Use.Invalidate();
  ShowCycleUse();
  // An open history gains or loses its cost columns.
  if (OnLogsChanged) OnLogsChanged(this);
}

void TFLinkhora::RxSpeedButton7Click(TObject*) {
  if (FHistorico == nullptr) return;
  FHistorico->Refresh();
  FHistorico->Show();
}

// ---------------------------------------------------------------- buttons

void TFLinkhora::RxSpeedButton3Click(TObject*) {
  const std::string logName = MonthLogName(Now());
  if (!FileExists(logName)) return;
  // The system's own Notepad, by its full path.
  const std::string notepad = WindowsProgram("Notepad.exe");
  winapi::System().WinExec((notepad + " " + logName).c_str(), winapi::kSwShowNormal);
}

void TFLinkhora::RxSpeedButton4Click(TObject*) {
  if (FSobre == nullptr) FSobre = new TFSobre(Owner());
  FSobre->UpdateTexts();
  FSobre->ShowModal();
}

void TFLinkhora::RxSpeedButton5Click(TObject*) { Close(); }

void TFLinkhora::RxSpeedButton8Click(TObject*) {
  if (FVelocidade != nullptr) FVelocidade->Show();
}

// ---------------------------------------------------------------- tray and marquee

void TFLinkhora::RxTrayIcon1DblClick(TObject*) {
  if (FLinkhora->Visible()) {
    RxSpeedButton2->Click();
    return;
  }
  Timer2->SetEnabled(true);
  Show();
}

// The next poll reads the pause as a sleep, not as a clock set forward.
void TFLinkhora::Suspending(TObject*) { Log.MachineSleeps(); }

void TFLinkhora::ShowRequested(TObject*) {
  if (Visible()) {
    BringToFront();
    return;
  }
  RxTrayIcon1DblClick(this);
}

void TFLinkhora::RxSpeedButton2Click(TObject*) {
  Timer2->SetEnabled(false);
  Hide();
}

void TFLinkhora::Timer2Timer(TObject*) {
  auto* letter = static_cast<TControl*>(Components(LetterIndex + 2));
  letter->SetVisible(!letter->Visible());
  ++LetterIndex;
  if (LetterIndex > 38) LetterIndex = 9;
}

// ---------------------------------------------------------------- start with Windows

void TFLinkhora::SetSwitchCaptions(bool registered) {
  Inicializar->SetCaption(registered ? kStartCaptionOn : kStartCaptionOff);
  RxSpeedButton1->SetCaption(registered ? kButtonCaptionOn : kButtonCaptionOff);
}

void TFLinkhora::InicializarClick(TObject*) { SetSwitchCaptions(ToggleStartWithWindows()); }

void TFLinkhora::ShowStartupCaptions() {
  if (StartsWithWindows()) SetSwitchCaptions(true);
}

void ResetLinkhoraModuleState() { LetterIndex = 9; }
