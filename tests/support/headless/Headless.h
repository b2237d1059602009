// The test back end: a virtual clock that the test advances, a message queue
// that the test pumps, and records of what a user would have seen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vcl/Backend.h"
#include "vcl/Controls.h"
#include "vcl/SysUtils.h"

namespace headless {

struct MessageBoxRecord {
  std::string Text;
  std::string Caption;
  unsigned Flags;
};

struct TrayRecord {
  std::uint64_t AtMs;  // virtual time
  bool Active;
  int Icon;
  std::string Tip;  // as shown: at most 63 characters
};

struct BalloonRecord {
  std::uint64_t AtMs;  // virtual time
  std::string Title;
  std::string Text;
};

// Regional settings a test can set; installed by THeadlessBackend.
class TTestRegionalSettings : public IRegionalSettings {
 public:
  TFormatSettings Settings;
  TFormatSettings Read() override { return Settings; }
  int CompareText(const std::string& a, const std::string& b) override;
};

class THeadlessBackend : public TBackend, public IClock {
 public:
  // Installs itself as the back end and the clock, with the virtual clock at
  // `start`; the destructor puts the previous ones back.
  explicit THeadlessBackend(TDateTime start = 38000.0);
  ~THeadlessBackend() override;

  // ---- virtual clock
  TDateTime Now() override;
  std::uint64_t ElapsedMs() const { return nowMs_; }
  // Moves the clock forward, firing every timer tick that falls due, in
  // order of due time, one at a time.
  void AdvanceTime(std::uint64_t ms);
  // Moves the clock without delivering anything: the ticks that fall due wait
  // for the next ProcessMessages or AdvanceTime.
  void SkipTime(std::uint64_t ms);
  void SetDateTime(TDateTime value);  // wall clock; timers keep their schedule
  // The tick count follows the virtual clock's time, not the wall clock
  // SetDateTime sets; this sets what it reads now (near 0xFFFFFFFF: a wrap).
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(tickBase_ + nowMs_); }
  void SetTickCount(std::uint32_t ticks) { tickBase_ = ticks - nowMs_; }
  // The wall clock at `value` with the time really passed (the tick count
  // moved alike): a long wait skipped, the timers keeping their schedule.
  void PassTimeTo(TDateTime value);

  // ---- message queue
  void Post(std::function<void()> message);
  // Runs posted messages and due timer ticks (what ProcessMessages does).
  void PumpMessages();
  // Called from inside Application.ProcessMessages, for tests of re-entrancy.
  std::function<void()> OnProcessMessages;
  int ProcessMessagesCalls = 0;

  // ---- records
  std::vector<MessageBoxRecord> MessageBoxes;
  int MessageBoxResult = 1;
  // Runs while a message box is open, as the box's own message loop would
  // run timers and posted messages: e.g. AdvanceTime for a box the user
  // leaves open for a minute.
  std::function<void(const MessageBoxRecord&)> WhileMessageBoxOpen;
  int OpenMessageBoxes = 0;
  int MostOpenMessageBoxes = 0;
  // Save As boxes as they were asked, and the user's answer to each: set
  // FileName (and FilterIndex) and answer true, or cancel with false (no
  // answer set: cancel).
  std::vector<TSaveDialog> SaveDialogs;
  std::function<bool(TSaveDialog&)> SaveDialogAnswer;
  // Show requests: the name listened under, and the names posted to.
  std::string ShowRequestName;
  std::vector<std::string> ShowRequestsPosted;
  std::vector<TrayRecord> TrayHistory;
  // Every change the tray was told of, a repeated one too.
  int TrayChanges = 0;
  // Every change each control told the back end of.
  std::map<const TControl*, int> ControlChanges;
  // Whether the shell shows balloons (Windows 2000/ME and later), and the
  // ones shown.
  bool BalloonsSupported = true;
  std::vector<BalloonRecord> Balloons;
  bool TrayPresent() const { return trayPresent_; }
  std::vector<std::string> Popups;  // names of menus opened
  bool Terminated() const { return terminated_; }

  // ---- timers
  bool IsRunning(const TTimer* timer) const;
  std::uint64_t NextDue(const TTimer* timer) const;  // virtual ms

  // ---- screen
  // The pixels per inch forms scale to as they are created.
  int ScreenDpi = 96;
  // What Windows does when a window moves to a screen of another scale
  // (Windows suggests a window rectangle on the new screen: its place now).
  void SimulateDpiChange(TForm* form, int pixelsPerInch);
  // One screen's work area, and the frame a bordered form gets (a form with
  // no border has none): a 1280 x 1024 screen with no task bar, Windows 9x
  // borders and caption.
  TRect ScreenWorkArea{0, 0, 1280, 1024};
  TRect BorderInsets{3, 22, 3, 3};

  // ---- TBackend
  int PixelsPerInch() override { return ScreenDpi; }
  TRect WorkArea(const TRect&) override { return ScreenWorkArea; }
  TRect FrameInsets(const TForm& form) override;
  // As the recording canvas measures, unless the test gives another font's
  // widths (a system that puts a wider face in place of MS Sans Serif).
  std::function<int(const std::string&, const TFont&)> TextWidthOf;
  int TextWidth(const std::string& text, const TFont& font) override;
  void TimerChanged(TTimer* timer) override;
  void TimerDestroyed(TTimer* timer) override;
  void ControlChanged(TControl* control) override;
  void ControlDestroyed(TControl* control) override;
  void FormShow(TForm* form) override;
  void FormHide(TForm* form) override;
  void FormBringToFront(TForm* form) override;
  void TrayChanged(TRxTrayIcon* tray) override;
  void TrayDestroyed(TRxTrayIcon* tray) override;
  bool TrayBalloon(TRxTrayIcon* tray, const std::string& title, const std::string& text) override;
  void PopupMenu(TPopupMenu* menu, int x, int y) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  bool SaveFileDialog(TSaveDialog& dialog) override;
  void ListenForShowRequests(const std::string& name) override;
  // A request posted under the name listened to arrives as a posted message.
  bool PostShowRequest(const std::string& name) override;
  void Run() override;
  void Terminate() override;
  void ProcessMessages() override;

  std::vector<TForm*> FrontOrder;  // shown forms; last = in front
  TTestRegionalSettings Regional;

 private:
  bool FireNextDue(std::uint64_t limit);

  TDateTime base_;
  std::uint64_t nowMs_ = 0;
  std::uint64_t tickBase_ = 5000000;
  std::uint64_t sequence_ = 0;
  struct Schedule {
    std::uint64_t due;
    std::uint64_t seq;  // registration order breaks ties
  };
  std::map<TTimer*, Schedule> timers_;
  std::deque<std::function<void()>> queue_;
  bool trayPresent_ = false;
  bool terminated_ = false;
  TBackend* previousBackend_ = nullptr;
  IClock* previousClock_ = nullptr;
  IRegionalSettings* previousRegional_ = nullptr;
  TFormatSettings previousFormat_;
};


}  // namespace headless
