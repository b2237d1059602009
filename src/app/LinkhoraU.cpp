#include "app/LinkhoraU.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "app/HistoricoU.h"
#include "app/MonthLog.h"
#include "app/SobreU.h"
#include "res/resource.h"
#include "speed/VelocidadeU.h"
#include "vcl/Backend.h"
#include "vcl/Registry.h"

TFLinkhora* FLinkhora = nullptr;

bool ConnectionSeen = false;
bool SessionOpen = false;
std::int32_t LetterIndex = 9;
TTextFile LogFile;
std::vector<TOwedLine> OwedLines;
bool MarkerDeleteOwed = false;
std::string SessionStart;
bool FaultReported = false;

const char* const kMarkerFileName = "Linkhora Conectado.tvx";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunValue = "Tovri Linkhora";

namespace {
// A marker that cannot be read for this many polls is given up, so the lines
// behind it get their turn.
constexpr int kMarkerReadTries = 8;
const char* const kConnectSuffix = " - Conectado";
const char* const kDisconnectSuffix = " - Desconectado";
const char* const kConnectedSince = "Conectado desde ";
const char* const kDisconnectedAt = "Desconectado em ";

const char* const kStartCaptionOff = "Inicializar com Windows";
const char* const kButtonCaptionOff = "Inicializar";
const char* const kStartCaptionOn = "N\xE3o inicializar com Windows";
const char* const kButtonCaptionOn = "N\xE3o inicializar";

// Closes LogFile on the way out, whatever happens.
struct TLogFileGuard {
  ~TLogFileGuard() {
    if (!LogFile.IsOpen()) return;
    try {
      LogFile.CloseFile();
    } catch (const EInOutError&) {
      // an error is already on its way out, or the data was read in full
    }
  }
};

// Runs one step of a series and keeps the first file error, so the steps
// after it still run; Raise passes that error on once the series is done.
class TStepErrors {
 public:
  template <class F>
  bool Run(F&& step) {
    try {
      step();
      return true;
    } catch (const Exception&) {
      if (!first_) first_ = std::current_exception();
      return false;
    }
  }
  bool Failed() const { return static_cast<bool>(first_); }
  void Raise() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::exception_ptr first_;
};

// The last bytes of a file: enough to see its last line and its ending.
struct TFileEnd {
  std::string tail;
  bool whole = true;  // the tail is the whole file
};

// False for a file that is not there; any other failure raises, so a file
// that cannot be looked at now is never taken for a missing one.
bool ReadFileEnd(const std::string& fileName, TFileEnd& end) {
  constexpr std::size_t kKeep = 512;
  struct Handle {
    winapi::HFile h = 0;
    ~Handle() {
      if (h != 0) winapi::Files().Close(h);
    }
  } file;
  winapi::HFile h = 0;
  long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &h);
  if (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound) return false;
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  file.h = h;
  end = TFileEnd{};
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    rc = winapi::Files().Read(h, chunk, sizeof chunk, &got);
    if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
    if (got == 0) break;
    end.tail.append(chunk, got);
    if (end.tail.size() > 2 * kKeep) {
      end.tail.erase(0, end.tail.size() - kKeep);
      end.whole = false;
    }
  }
  file.h = 0;
  rc = winapi::Files().Close(h);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  return true;
}

// What a file holds goes to the disk itself: a line found there may be one
// whose flush failed. A file that may not be written (set read-only) is
// left as it is: nothing of ours waits in it.
void FlushToDisk(const std::string& fileName) {
  TLogFileGuard guard;
  LogFile.AssignFile(fileName);
  try {
    LogFile.Append();
  } catch (const EInOutError& e) {
    if (e.ErrorCode == winapi::kErrorAccessDenied && winapi::Files().ReadOnly(fileName)) return;
    throw;
  }
  LogFile.Flush();
  LogFile.CloseFile();
}

// The file's last line, whole or broken off, without its line break.
std::string LastLine(const TFileEnd& end) {
  std::string text = end.tail;
  // A byte-order mark an editor put in front is no part of the first line.
  if (end.whole && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();  // a lone LF, or a CR whose LF was never written
  const std::size_t lf = text.rfind('\n');
  if (lf == std::string::npos && !end.whole) return std::string(1, '\0');  // longer than the tail: no line of ours
  return lf == std::string::npos ? text : text.substr(lf + 1);
}

// What goes before a new line so that it starts a line of its own.
std::string LineBreakFirst(const TFileEnd& end) {
  if (end.tail.empty() || end.tail.back() == '\n') return "";
  if (end.tail.back() == '\r') return "\n";
  return "\r\n";
}


// A marker line: a stamp, " - " and a month key.
struct TMarkerLine {
  std::string stamp;
  std::string key;
  bool valid = false;
};

TMarkerLine ReadMarkerLine(const std::string& line) {
  TMarkerLine m;
  m.stamp = line.substr(0, 19);
  m.key = line.size() > 22 ? line.substr(22, 6) : "";
  m.valid = line.size() == 28 && line.compare(19, 3, " - ") == 0 && IsMonthKey(m.key);
  // A stamp that does not read, or a key of another month, is no line of ours.
  TDateTime when = 0;
  if (m.valid) m.valid = TryReadStamp(m.stamp.data(), m.stamp.size(), when) && MonthKey(when) == m.key;
  return m;
}

std::string LogNameOf(const std::string& key) { return "Linkhora " + key + ".tvx"; }

std::string NextKey(const std::string& key) {
  const int year = std::stoi(key.substr(0, 4));
  const int month = std::stoi(key.substr(4, 2));
  const TMonth next = month >= 12 ? TMonth{year + 1, 1} : TMonth{year, month + 1};
  return Format("%04d%02d", next.Year, next.Month);
}

// A session's drop first seen after the turn of the month closed it in a
// later month's log (from the month after `from` to the one after `until`),
// before any connect line there.
bool ClosedInLaterMonth(const std::string& from, const std::string& until) {
  const std::string last = NextKey(until);
  std::string month = from;
  for (int i = 0; i < 13 && month < last; ++i) {
    month = NextKey(month);
    if (SummarizeLog(LogNameOf(month)).First == TSessionLineKind::Disconnect) {
      FlushToDisk(LogNameOf(month));
      return true;
    }
  }
  return false;
}

// Closes the session a marker left open, at its last heartbeat. With the
// marker's second line the connect line is written too where it is missing.
// Only the marker's own session is closed: a close run again (its marker
// left behind by a crash or an exit) finds it closed, and leaves the lines
// after it alone.
void CloseMarkedSession(const std::string& beatLine, const std::string& startLine) {
  const TMarkerLine start = ReadMarkerLine(startLine);
  TDateTime beat = 0;
  const bool beatReads = TryReadStamp(beatLine.data(), std::min<std::size_t>(beatLine.size(), 19), beat);
  // The close goes to its own stamp's month; a marker of one line whose
  // stamp does not read can only name it by its key.
  const std::string key = beatReads ? MonthKey(beat) : start.valid ? start.key : ReadMarkerLine(beatLine).key;

  if (!start.valid) {
    // A marker of one line tells nothing of the connect line: close the
    // session only when the log still ends with a connect line from before
    // the heartbeat, as a log that ends otherwise already holds the
    // disconnect (or never got the connect line), and a second one would
    // count twice.
    const std::string logName = LogNameOf(key);
    const TLogSummary log = SummarizeLog(logName);
    TDateTime connected = 0;
    const bool connectReads = TryReadStamp(log.LastStamp.data(), log.LastStamp.size(), connected);
    // Not ours to close: closed already, or a later session's connect line.
    // A heartbeat stamp that does not read, with no connect stamp to close
    // at, would stop every later count.
    if (log.Last != TSessionLineKind::Connect || (beatReads && connectReads && connected > beat) ||
        ClosedInLaterMonth(key, key) || (!beatReads && !connectReads)) {
      if (log.Exists) FlushToDisk(logName);
      return;
    }
    AppendLineOnce(logName, (beatReads ? beatLine.substr(0, 19) : log.LastStamp) + kDisconnectSuffix);
    return;
  }

  // A heartbeat stamp that does not read: the session closes at its
  // connect line's time.
  const std::string closingLine = (beatReads ? beatLine.substr(0, 19) : start.stamp) + kDisconnectSuffix;
  const std::string startLog = LogNameOf(start.key);
  const TLogSummary log = SummarizeLog(startLog, start.stamp);
  if (!log.HoldsConnect) {
    // The connect line was still owed: lines go out in order, so its
    // disconnect line is not on file either. Both looked for first all the
    // same, in case the log could not be found a moment ago.
    AppendLineOnce(startLog, start.stamp + kConnectSuffix, true);
    AppendLineOnce(LogNameOf(key), closingLine, true);
    return;
  }
  // Anything after its connect line closed it.
  if (log.Last != TSessionLineKind::Connect || log.LastStamp != start.stamp) {
    FlushToDisk(startLog);
    return;
  }
  if (ClosedInLaterMonth(start.key, std::max(key, start.key))) return;
  AppendLineOnce(LogNameOf(key), closingLine);
}

// What is owed, as a line of the marker: the log line itself, or for a
// session still to close the lines of its own marker, side by side.
std::string MarkerItem(const TOwedLine& owed) {
  return owed.Close ? owed.Beat + (owed.Start.empty() ? "" : " " + owed.Start) : owed.Line;
}

// A marker line after the second read back; false for anything else, which
// is passed over. A log line goes to its own stamp's month log.
bool ReadMarkerItem(const std::string& text, TOwedLine& owed) {
  TDateTime when = 0;
  if ((text.size() == 28 || (text.size() == 57 && text[28] == ' ')) && IsMonthKey(ReadMarkerLine(text).key)) {
    owed.Close = true;
    owed.Beat = text.substr(0, 28);
    owed.Start = text.size() == 57 && ReadMarkerLine(text.substr(29)).valid ? text.substr(29) : "";
    // A close with no time it could write is no line of ours.
    return !owed.Start.empty() || TryReadStamp(text.data(), 19, when);
  }
  const bool connect = text.size() == 31 && text.compare(19, std::string::npos, kConnectSuffix) == 0;
  const bool disconnect = text.size() == 34 && text.compare(19, std::string::npos, kDisconnectSuffix) == 0;
  if (!(connect || disconnect) || !TryReadStamp(text.data(), 19, when)) return false;
  owed.FileName = MonthLogFileName(when);
  owed.Line = text;
  owed.Restored = true;
  return true;
}

std::string ExecutablePath() {
  char path[261] = {};
  const std::uint32_t n = winapi::System().GetModuleFileNameA(nullptr, path, 260);
  return std::string(path, n <= 260 ? n : 260);
}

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

std::string MonthLogFileName(TDateTime when) { return "Linkhora " + MonthKey(when) + ".tvx"; }

bool IsMonthKey(const std::string& key) {
  return key.size() == 6 && key.find_first_not_of("0123456789") == std::string::npos;
}

void AppendLineOnce(const std::string& fileName, const std::string& line, bool anywhere) {
  TFileEnd end;
  const bool exists = ReadFileEnd(fileName, end);
  if (exists && LastLine(end) == line) {
    // Written before, and its flush or close failed (or its line break was
    // cut short): end it and make sure it is on the disk.
    const std::string ending = LineBreakFirst(end);
    if (ending.empty()) {
      FlushToDisk(fileName);
      return;
    }
    TLogFileGuard guard;
    LogFile.AssignFile(fileName);
    LogFile.Append();
    LogFile.Write(ending);
    LogFile.Flush();
    LogFile.CloseFile();
    return;
  }
  if (exists && anywhere && SummarizeLog(fileName, {}, line).HoldsLine) {
    FlushToDisk(fileName);
    return;
  }
  TLogFileGuard guard;
  LogFile.AssignFile(fileName);
  // A new file only where none was found: one that is there after all
  // raises, and the line waits for the next try.
  if (exists)
    LogFile.Append();
  else
    LogFile.Create();
  // One write: a fault leaves the line whole or a fragment on a line of its own.
  LogFile.WriteLn(LineBreakFirst(end) + line);
  LogFile.Flush();
  LogFile.CloseFile();
}

void ResetLinkhoraModuleState() {
  ConnectionSeen = false;
  SessionOpen = false;
  LetterIndex = 9;
  if (LogFile.IsOpen()) LogFile.CloseFile();
  OwedLines.clear();
  MarkerDeleteOwed = false;
  SessionStart.clear();
  FaultReported = false;
}

// ---------------------------------------------------------------- the window

TFLinkhora::TFLinkhora(TComponent* AOwner) : TForm(AOwner) {
  Name = "FLinkhora";
  SetCaption("FLinkhora");
  BorderStyle = bsNone;
  Position = poScreenCenter;
  SetBounds(372, 201, 379, 269);
  SetColor(clBtnFace);
  OnCreate = MakeMethod<&TFLinkhora::FormCreate>(this);
  OnDestroy = MakeMethod<&TFLinkhora::FormDestroy>(this);
  if (Application != nullptr) Application->OnShowRequest = MakeMethod<&TFLinkhora::ShowRequested>(this);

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
    auto* b = new TRxSpeedButton(this, Panel1);
    b->Name = name;
    b->SetCaption(caption);
    b->SetBounds(l, t, w, h);
    return b;
  };
  auto label = [this](const char* name, TControl* parent, const char* caption, int l, int t) {
    auto* lb = new TLabel(this, parent);
    lb->Name = name;
    lb->SetCaption(caption);
    lb->SetBounds(l, t, 0, 0);
    return lb;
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
  errors.Run([this] { ShowMonthTotals(); });
  errors.Run([this] { ShowStartupCaptions(); });
  // What the recovery could not write is owed now, and the polls do not
  // show its fault a second time.
  if (!errors.Run([this] { RecoverOpenSession(); })) FaultReported = true;
  errors.Raise();
}

void TFLinkhora::FormDestroy(TObject*) {
  if (Application != nullptr && Application->OnShowRequest.Object() == this) Application->OnShowRequest = {};
  // Owed lines get a last try; what still fails, the marker brings to the
  // next start. So it is written once more where it does not hold all of
  // that, or the open session. A marker still unread by then is given up
  // for this run's sessions.
  try {
    WriteMarkerIfBehind();
  } catch (const EInOutError&) {
  }
  try {
    WriteOwedLines();
  } catch (const EInOutError&) {
  }
  if (GiveUpMarkerAfter(-1)) {
    try {
      WriteOwedLines();
    } catch (const EInOutError&) {
    }
  }
  if (!beatLine_.empty() && (!OwedLines.empty() || (SessionOpen && markerBehind_))) {
    try {
      WriteMarker(beatLine_);
    } catch (const EInOutError&) {
    }
  }
  winapi::Modules().LoadLibraryA("OLEAUT32");
  winapi::Modules().LoadLibraryA("OLE32");
}

// ---------------------------------------------------------------- the poll

void TFLinkhora::Timer1Timer(TObject*) {
  // Every step runs whatever the disk does, so the link is watched and the
  // heartbeat goes on while a line cannot be written.
  TStepErrors errors;
  GiveUpMarkerAfter(kMarkerReadTries);
  // An open session the last heartbeat could not write into the marker goes
  // there before its owed lines go on file.
  errors.Run([this] { WriteMarkerIfBehind(); });
  errors.Run([this] { WriteOwedLines(); });
  ConnectionSeen = false;
  // A listing that raises tells nothing about the link: the state stays.
  if (errors.Run([this] { DialUp->ListActiveConnections(); })) errors.Run([this] { UpdateSessionLog(); });
  errors.Run([this] { MonthBoxesAfterPoll(); });
  // One error box per fault: a fault that lasts is not shown again at every poll.
  if (!errors.Failed()) {
    FaultReported = false;
    return;
  }
  if (FaultReported) return;
  FaultReported = true;
  errors.Raise();
}

void TFLinkhora::DialUpActiveConnection(TObject*, std::int32_t, TRasConnStatusA, const std::string&, const char*,
                                        int, const char*, int, const char*, int) {
  ConnectionSeen = true;
}

void TFLinkhora::WriteOwedLines() {
  while (!OwedLines.empty()) {
    if (OwedLines.front().ReadMarker) {
      TakeMarker();  // raises while it still cannot be read
      OwedLines.erase(std::find_if(OwedLines.begin(), OwedLines.end(), [](const TOwedLine& o) { return o.ReadMarker; }));
      // The sessions of this run go into the marker before their lines go
      // on file.
      if (!beatLine_.empty()) WriteMarker(beatLine_);
      continue;
    }
    const TOwedLine& owed = OwedLines.front();
    if (owed.Close)
      CloseMarkedSession(owed.Beat, owed.Start);
    else
      AppendLineOnce(owed.FileName, owed.Line, owed.Restored);
    if (owed.Close || owed.Line.find(kDisconnectSuffix) != std::string::npos) closeWrittenLate_ = true;
    OwedLines.erase(OwedLines.begin());
  }
  // A delete that fails is tried again at the next chance.
  if (MarkerDeleteOwed && !SessionOpen && (DeleteFile(kMarkerFileName) || !FileExists(kMarkerFileName)))
    MarkerDeleteOwed = false;
}

bool TFLinkhora::GiveUpMarkerAfter(int tries) {
  for (auto it = OwedLines.begin(); it != OwedLines.end(); ++it)
    if (it->ReadMarker && ++it->Tries > tries) {
      OwedLines.erase(it);
      return true;
    }
  return false;
}

void TFLinkhora::SetStateText(const std::string& text) {
  RxTrayIcon1->SetHint(text);
  Panel2->SetCaption(RxTrayIcon1->Hint());
}

void TFLinkhora::UpdateSessionLog() {
  const TDateTime now = Now();
  const std::string logName = MonthLogFileName(now);
  // Lines go out in the order they happened, every file alike: a line that
  // cannot be written now is owed, and the ones after it wait behind it.
  auto append = [this, &logName](const std::string& line) {
    TOwedLine owed;
    owed.FileName = logName;
    owed.Line = line;
    OwedLines.push_back(owed);
    WriteOwedLines();
  };
  TStepErrors errors;
  if (ConnectionSeen) {
    const bool opening = !SessionOpen;
    if (opening) {
      SessionOpen = true;
      MarkerDeleteOwed = false;  // the marker stands for this session now
      SessionStart = TimeStamp(now) + " - " + MonthKey(now);
    }
    // The marker first: a crash right after it leaves the connect stamp on
    // disk, and what is owed from before.
    beatLine_ = TimeStamp(now) + " - " + MonthKey(now);
    markerBehind_ = true;
    errors.Run([&] { WriteMarker(beatLine_); });
    if (opening) {
      errors.Run([&] { append(SessionStart.substr(0, 19) + kConnectSuffix); });
      RxTrayIcon1->SetAnimated(true);
      SetStateText(kConnectedSince + TimeStamp(Now()));
    }
  } else if (SessionOpen) {
    SessionOpen = false;
    // The marker stands for an open session until its lines are on file.
    MarkerDeleteOwed = true;
    // Stamped with the instant that named the file, so the two agree.
    errors.Run([&] { append(TimeStamp(now) + kDisconnectSuffix); });
    // What is still owed goes into the marker, which no heartbeat rewrites
    // now.
    if (!OwedLines.empty() && !beatLine_.empty()) errors.Run([&] { WriteMarker(beatLine_); });
    RxTrayIcon1->SetAnimated(false);
    SetStateText(kDisconnectedAt + TimeStamp(Now()));
  }
  errors.Raise();
}

// ---------------------------------------------------------------- recovery

void TFLinkhora::WriteMarker(const std::string& beatLine) {
  // A marker not read yet is another session's: it stays until it is.
  for (const TOwedLine& owed : OwedLines)
    if (owed.ReadMarker) return;
  std::vector<std::string> marker{beatLine, SessionStart};
  for (const TOwedLine& owed : OwedLines) marker.push_back(MarkerItem(owed));
  ReplaceFileAtomically(kMarkerFileName, marker);
  markerBehind_ = false;
}

void TFLinkhora::WriteMarkerIfBehind() {
  if (SessionOpen && markerBehind_ && !beatLine_.empty()) WriteMarker(beatLine_);
}

void TFLinkhora::TakeMarker() {
  const std::string replacement = ReplacementOf(kMarkerFileName);
  std::vector<std::string> lines;
  for (bool retried = false;;) {
    TLogFileGuard guard;
    LogFile.AssignFile(kMarkerFileName);
    try {
      LogFile.Reset();
    } catch (const EInOutError& e) {
      if (e.ErrorCode != winapi::kErrorFileNotFound && e.ErrorCode != winapi::kErrorPathNotFound) throw;
      // Windows 9x replaces the marker by delete and move: a crash between
      // the two leaves only its replacement, written and flushed in full.
      if (retried) return;
      const long rc = winapi::Files().Rename(replacement, kMarkerFileName);
      if (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound) return;
      if (rc != winapi::kErrorSuccess) throw EInOutError(rc, kMarkerFileName);
      retried = true;
      continue;
    }
    while (!LogFile.Eof()) lines.push_back(LogFile.ReadLn());
    LogFile.CloseFile();
    break;
  }
  // Beside a marker, a replacement is one a crash cut short: never to be
  // taken for the marker later.
  DeleteFile(replacement);
  lines.resize(std::max<std::size_t>(lines.size(), 2));
  // An editor may have put a byte-order mark in front.
  if (lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);
  const bool startValid = ReadMarkerLine(lines[1]).valid;
  if (!IsMonthKey(ReadMarkerLine(lines[0]).key)) {
    // A marker of no month names no log: there is nothing to close, unless
    // its second line still names the session, which then closes at its
    // connect line's time.
    if (!startValid) {
      DeleteFile(kMarkerFileName);
      return;
    }
    lines[0] = lines[1];
  }
  // What the marker's session still owed comes first, then its own close.
  std::vector<TOwedLine> owed;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    TOwedLine item;
    if (ReadMarkerItem(lines[i], item)) owed.push_back(item);
  }
  TOwedLine close;
  close.Close = true;
  close.Beat = lines[0].substr(0, 28);
  if (startValid) close.Start = lines[1];
  owed.push_back(close);
  OwedLines.insert(OwedLines.begin(), owed.begin(), owed.end());
  // The marker stays until all of it is on file; a session that opens
  // before then carries it in its own marker.
  MarkerDeleteOwed = true;
}

void TFLinkhora::RecoverOpenSession() {
  // A marker that cannot be read now is read at a later poll.
  try {
    TakeMarker();
  } catch (const EInOutError&) {
    TOwedLine later;
    later.ReadMarker = true;
    OwedLines.insert(OwedLines.begin(), later);
    throw;
  }
  // The boxes were computed before the recovery, as always.
  const bool late = closeWrittenLate_;
  WriteOwedLines();
  closeWrittenLate_ = late;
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
        ShowFigures(minutesLabel, hoursLabel, daysLabel, MonthTotalMinutes(logName, m));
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
}

void TFLinkhora::MonthBoxesAfterPoll() {
  const bool closed = (sessionWasOpen_ && !SessionOpen) || closeWrittenLate_;
  sessionWasOpen_ = SessionOpen;
  closeWrittenLate_ = false;
  if (!closed && MonthOf(Now()) == boxesMonth_) return;
  if (FHistorico != nullptr && FHistorico->Visible()) FHistorico->Refresh();
  ShowMonthTotals();
}

void TFLinkhora::RxSpeedButton6Click(TObject*) { ShowMonthTotals(); }

void TFLinkhora::RxSpeedButton7Click(TObject*) {
  if (FHistorico == nullptr) return;
  FHistorico->Refresh();
  FHistorico->Show();
}

// ---------------------------------------------------------------- buttons

void TFLinkhora::RxSpeedButton3Click(TObject*) {
  const std::string logName = MonthLogFileName(Now());
  if (!FileExists(logName)) return;
  // The system's own Notepad, by its full path.
  const std::string notepad = WindowsProgram("Notepad.exe");
  winapi::System().WinExec((notepad + " Linkhora " + MonthKey(Now()) + ".tvx").c_str(), winapi::kSwShowNormal);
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

namespace {
// The machine's Run key comes first, opened with full access and created when
// missing. A user who may not write there (Vista and later, not elevated)
// gets the current user's Run key, which Windows also starts at logon. The
// program counts as registered when either key holds it.
class TRunKeys {
 public:
  // forClick: the user's key is opened for writing, and created when it is
  // where the value must go.
  explicit TRunKeys(bool forClick)
      : machineRead_(winapi::kKeyRead), user_(forClick ? winapi::kKeyAllAccess : winapi::kKeyRead) {
    machine_.RootKey = winapi::kHkeyLocalMachine;
    machineWritable_ = machine_.OpenKey(kRunKey, true);
    if (!machineWritable_) {
      // Still read it: an administrator may have registered the program there.
      machineRead_.RootKey = winapi::kHkeyLocalMachine;
      machineRead_.OpenKey(kRunKey, false);
    }
    user_.RootKey = winapi::kHkeyCurrentUser;
    user_.OpenKey(kRunKey, forClick && !machineWritable_);
  }

  // A missing value or key reads as empty; a value that is not a string raises.
  bool Registered() {
    TRegistry& machine = machineWritable_ ? machine_ : machineRead_;
    return Holds(machine) || Holds(user_);
  }

  // Quoted, so a path with blanks cannot start another program. Raises the
  // registry's error when neither key may be written.
  void Register(const std::string& path) {
    (machineWritable_ ? machine_ : user_).WriteString(kRunValue, "\"" + path + "\"");
  }

  // From both keys; a value that will not go is left, as before.
  void Unregister() {
    machine_.DeleteValue(kRunValue);
    user_.DeleteValue(kRunValue);
  }

 private:
  static bool Holds(TRegistry& reg) { return reg.ReadString(kRunValue).find("exe") != std::string::npos; }

  TRegistry machine_;
  TRegistry machineRead_;
  TRegistry user_;
  bool machineWritable_ = false;
};
}  // namespace

void TFLinkhora::SetSwitchCaptions(bool registered) {
  Inicializar->SetCaption(registered ? kStartCaptionOn : kStartCaptionOff);
  RxSpeedButton1->SetCaption(registered ? kButtonCaptionOn : kButtonCaptionOff);
}

void TFLinkhora::InicializarClick(TObject*) {
  TRunKeys keys(true);
  if (!keys.Registered()) {
    keys.Register(ExecutablePath());
    SetSwitchCaptions(true);
  } else {
    keys.Unregister();
    SetSwitchCaptions(false);
  }
}

void TFLinkhora::ShowStartupCaptions() {
  TRunKeys keys(false);
  if (keys.Registered()) SetSwitchCaptions(true);
}

// ---------------------------------------------------------------- one copy per folder

std::string InstanceName(const std::string& folder) {
  std::string path;
  for (const char c : folder) {
    auto u = static_cast<unsigned char>(c);
    // Windows-1252 letters in upper case, as the file system compares names.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) u = static_cast<unsigned char>(u - 32);
    path += u == '\\' ? '/' : static_cast<char>(u);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Names are limited in length: a long path goes by its hash.
  if (path.size() > 200) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    path = Format("#%016llx", static_cast<unsigned long long>(hash));
  }
  return "Linkhora:" + path;
}

bool ClaimFolder(const std::string& folder) {
  // The same folder reached by its short (8.3) name is named by its long one.
  std::string longPath(1024, '\0');
  const std::uint32_t n =
      winapi::System().GetLongPathNameA(folder.c_str(), longPath.data(), static_cast<std::uint32_t>(longPath.size()));
  longPath.resize(n > 0 && n < longPath.size() ? n : 0);
  const std::string name = InstanceName(longPath.empty() ? folder : longPath);
  const long rc = winapi::System().CreateMutexA(name);
  // Access denied: another user's copy made it. Any other failure lets this copy run.
  if (rc == winapi::kErrorAlreadyExists || rc == winapi::kErrorAccessDenied) {
    Backend().PostShowRequest(name);
    return false;
  }
  Backend().ListenForShowRequests(name);
  return true;
}
