#include "support/headless/Headless.h"

#include <cmath>

#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "support/headless/RecordingCanvas.h"

namespace headless {

int TTestRegionalSettings::CompareText(const std::string& a, const std::string& b) {
  // The built-in rule: Windows-1252 letters folded to upper case.
  IRegionalSettings* builtIn = SetRegionalSettings(nullptr);
  const int result = AnsiCompareText(a, b);
  SetRegionalSettings(builtIn);
  return result;
}

THeadlessBackend::THeadlessBackend(TDateTime start) : base_(start) {
  Regional.Settings = TFormatSettings{};
  previousFormat_ = FormatSettings;
  previousBackend_ = SetBackend(this);
  previousClock_ = SetClock(this);
  previousRegional_ = SetRegionalSettings(&Regional);
  LoadRegionalSettings();
}

THeadlessBackend::~THeadlessBackend() {
  SetBackend(previousBackend_);
  SetClock(previousClock_);
  SetRegionalSettings(previousRegional_);
  FormatSettings = previousFormat_;
}

TDateTime THeadlessBackend::Now() { return base_ + static_cast<double>(nowMs_) / 86400000.0; }

void THeadlessBackend::SetDateTime(TDateTime value) {
  base_ = value - static_cast<double>(nowMs_) / 86400000.0;
}

void THeadlessBackend::PassTimeTo(TDateTime value) {
  tickBase_ += static_cast<std::uint64_t>(std::llround((value - Now()) * 86400000.0));
  SetDateTime(value);
}

void THeadlessBackend::AdvanceTime(std::uint64_t ms) {
  const std::uint64_t target = nowMs_ + ms;
  while (true) {
    while (!queue_.empty()) {
      auto message = std::move(queue_.front());
      queue_.pop_front();
      message();
    }
    if (!FireNextDue(target)) break;
  }
  if (nowMs_ < target) nowMs_ = target;
}

void THeadlessBackend::SkipTime(std::uint64_t ms) { nowMs_ += ms; }

bool THeadlessBackend::FireNextDue(std::uint64_t limit) {
  auto next = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due > limit) continue;
    if (next == timers_.end() || it->second.due < next->second.due ||
        (it->second.due == next->second.due && it->second.seq < next->second.seq))
      next = it;
  }
  if (next == timers_.end()) return false;
  TTimer* timer = next->first;
  const std::uint64_t due = next->second.due;
  if (due > nowMs_) nowMs_ = due;
  // Reschedule before the tick, so what the handler does to the timer wins.
  std::uint64_t following = due + timer->Interval();
  if (following <= nowMs_) following = nowMs_ + timer->Interval();
  next->second.due = following;
  timer->Tick();
  return true;
}

void THeadlessBackend::Post(std::function<void()> message) { queue_.push_back(std::move(message)); }

void THeadlessBackend::PumpMessages() {
  while (true) {
    while (!queue_.empty()) {
      auto message = std::move(queue_.front());
      queue_.pop_front();
      message();
    }
    if (!FireNextDue(nowMs_)) break;
  }
}

bool THeadlessBackend::IsRunning(const TTimer* timer) const {
  return timers_.count(const_cast<TTimer*>(timer)) != 0;
}

std::uint64_t THeadlessBackend::NextDue(const TTimer* timer) const {
  auto it = timers_.find(const_cast<TTimer*>(timer));
  return it == timers_.end() ? 0 : it->second.due;
}

void THeadlessBackend::TimerChanged(TTimer* timer) {
  if (timer->Running())
    timers_[timer] = Schedule{nowMs_ + timer->Interval(), sequence_++};
  else
    timers_.erase(timer);
}

void THeadlessBackend::TimerDestroyed(TTimer* timer) { timers_.erase(timer); }

// The layout runs as on Windows: the changed control's siblings and its own
// children.
void THeadlessBackend::ControlChanged(TControl* control) {
  ++ControlChanges[control];
  if (TControl* parent = control->Parent()) parent->AlignChildren();
  control->AlignChildren();
}

void THeadlessBackend::SimulateDpiChange(TForm* form, int pixelsPerInch) {
  const TRect suggested = form->WindowRect();
  if (Application != nullptr)
    Application->Dispatch([&] { form->DpiChanged(pixelsPerInch, suggested); });
  else
    form->DpiChanged(pixelsPerInch, suggested);
}

int THeadlessBackend::TextWidth(const std::string& text, const TFont& font) {
  if (TextWidthOf) return TextWidthOf(text, font);
  return TRecordingCanvas().TextWidth(text, font);
}

TRect THeadlessBackend::FrameInsets(const TForm& form) {
  return form.BorderStyle == bsNone ? TRect{} : BorderInsets;
}

void THeadlessBackend::ControlDestroyed(TControl* control) {
  FrontOrder.erase(std::remove(FrontOrder.begin(), FrontOrder.end(), control), FrontOrder.end());
}

void THeadlessBackend::FormShow(TForm* form) { FormBringToFront(form); }

void THeadlessBackend::FormHide(TForm* form) {
  FrontOrder.erase(std::remove(FrontOrder.begin(), FrontOrder.end(), form), FrontOrder.end());
}

void THeadlessBackend::FormBringToFront(TForm* form) {
  FormHide(form);
  if (form->Visible()) FrontOrder.push_back(form);
}

void THeadlessBackend::TrayChanged(TRxTrayIcon* tray) {
  ++TrayChanges;
  TrayRecord record{nowMs_, tray->Active(), tray->CurrentIcon(), tray->ShownTip()};
  trayPresent_ = tray->Active();
  if (!TrayHistory.empty()) {
    const TrayRecord& last = TrayHistory.back();
    if (last.Active == record.Active && last.Icon == record.Icon && last.Tip == record.Tip) return;
  }
  TrayHistory.push_back(record);
}

void THeadlessBackend::TrayDestroyed(TRxTrayIcon* tray) {
  if (!trayPresent_) return;
  trayPresent_ = false;
  TrayHistory.push_back(TrayRecord{nowMs_, false, tray->CurrentIcon(), tray->ShownTip()});
}

bool THeadlessBackend::TrayBalloon(TRxTrayIcon*, const std::string& title, const std::string& text) {
  if (!BalloonsSupported || !trayPresent_) return false;
  Balloons.push_back(BalloonRecord{nowMs_, title, text});
  return true;
}

void THeadlessBackend::PopupMenu(TPopupMenu* menu, int, int) { Popups.push_back(menu->Name); }

int THeadlessBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  MessageBoxes.push_back(MessageBoxRecord{text, caption, flags});
  ++OpenMessageBoxes;
  if (OpenMessageBoxes > MostOpenMessageBoxes) MostOpenMessageBoxes = OpenMessageBoxes;
  struct Close {
    int& open;
    ~Close() { --open; }
  } close{OpenMessageBoxes};
  if (WhileMessageBoxOpen) {
    auto hook = WhileMessageBoxOpen;
    hook(MessageBoxes.back());
  }
  return MessageBoxResult;
}

bool THeadlessBackend::SaveFileDialog(TSaveDialog& dialog) {
  SaveDialogs.push_back(dialog);
  return SaveDialogAnswer ? SaveDialogAnswer(dialog) : false;
}

void THeadlessBackend::ListenForShowRequests(const std::string& name) { ShowRequestName = name; }

bool THeadlessBackend::PostShowRequest(const std::string& name) {
  ShowRequestsPosted.push_back(name);
  if (name.empty() || name != ShowRequestName) return false;
  Post([] {
    if (Application != nullptr) Application->Fire(Application->OnShowRequest, static_cast<TObject*>(Application));
  });
  return true;
}

// Tests drive time themselves: Run only delivers what is already posted.
void THeadlessBackend::Run() { PumpMessages(); }

void THeadlessBackend::Terminate() { terminated_ = true; }

void THeadlessBackend::ProcessMessages() {
  ++ProcessMessagesCalls;
  if (OnProcessMessages) {
    auto hook = OnProcessMessages;
    hook();
  }
  PumpMessages();
}

}  // namespace headless
