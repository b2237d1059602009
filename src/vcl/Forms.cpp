#include "vcl/Forms.h"

#include <algorithm>

#include "vcl/Backend.h"
#include "vcl/Dpi.h"

TApplication* Application = nullptr;

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TControl(AOwner, nullptr) {
  SetVisibleField(false);
  SetFont(TFont{});
}

TForm::~TForm() {
  if (Application != nullptr) Application->FormDestroyed(this);
}

void TForm::SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }

void TForm::ScaleTo(int pixelsPerInch) {
  if (pixelsPerInch <= 0 || pixelsPerInch == pixelsPerInch_) return;
  pixelsPerInch_ = pixelsPerInch;
  ScaleFromDesign(pixelsPerInch);
}

namespace {
// Below three quarters of the design size the texts can no longer be read.
constexpr int kLeastPixelsPerInch = 72;

bool Known(const TRect& r) { return r.Width() > 0 && r.Height() > 0; }
}  // namespace

void TForm::ScaleToFit(int pixelsPerInch, const TRect& around) {
  if (pixelsPerInch <= 0) return;
  askedPixelsPerInch_ = pixelsPerInch;
  const TRect work = Backend().WorkArea(around);
  int fitting = pixelsPerInch;
  int roomWidth = DesignWidthAt(fitting), roomHeight = DesignHeightAt(fitting);
  if (Known(work)) {
    const TRect frame = Backend().FrameInsets(*this);
    roomWidth = work.Width() - frame.Left - frame.Right;
    roomHeight = work.Height() - frame.Top - frame.Bottom;
    // Each value tried as the design would come out at it.
    const int least = std::min(pixelsPerInch, kLeastPixelsPerInch);
    while (fitting > least && (DesignWidthAt(fitting) > roomWidth || DesignHeightAt(fitting) > roomHeight))
      --fitting;
  }
  ScaleTo(fitting);
  // At the same scale as before the window may have been cut to a smaller
  // work area: its size too comes from the design, cut to this one.
  SetScaledBounds(Left(), Top(), std::max(0, std::min(DesignWidthAt(fitting), roomWidth)),
                  std::max(0, std::min(DesignHeightAt(fitting), roomHeight)));
}

TRect TForm::WindowRect() const {
  const TRect frame = Backend().FrameInsets(*this);
  return TRect{Left(), Top(), Left() + frame.Left + Width() + frame.Right, Top() + frame.Top + Height() + frame.Bottom};
}

void TForm::ScaleToScreen() {
  if (scaledToScreen_) {
    // Shown again: the work area may have shrunk (or grown) meanwhile.
    if (!Visible()) ScaleToFit(askedPixelsPerInch_, WindowRect());
    return;
  }
  scaledToScreen_ = true;
  ScaleToFit(ScreenPixelsPerInch(), WindowRect());
}

int ScreenPixelsPerInch() { return Backend().PixelsPerInch(); }

TRect KeepInside(const TRect& window, const TRect& work) {
  if (!Known(work)) return window;
  const int width = std::min(window.Width(), work.Width());
  const int height = std::min(window.Height(), work.Height());
  // Pulled in from the right and bottom first, so that a window cut to the
  // work area keeps its caption and left edge.
  const int left = std::max(work.Left, std::min(window.Left, work.Right - width));
  const int top = std::max(work.Top, std::min(window.Top, work.Bottom - height));
  return TRect{left, top, left + width, top + height};
}

TRect CentredIn(int width, int height, const TRect& work) {
  const int left = work.Left + (work.Width() - width) / 2;
  const int top = work.Top + (work.Height() - height) / 2;
  return TRect{left, top, left + width, top + height};
}

void TForm::SetVisible(bool value) {
  if (value) ScaleToScreen();
  if (value == Visible()) return;
  SetVisibleField(value);
  if (value)
    Backend().FormShow(this);
  else
    Backend().FormHide(this);
}

void TForm::Show() {
  if (Visible())
    BringToFront();
  else
    SetVisible(true);  // showing also brings it to the front
}

void TForm::Hide() { SetVisible(false); }

void TForm::BringToFront() { Backend().FormBringToFront(this); }

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (ModalResult == 0) ModalResult = kIdCancel;
  Hide();
}

int TForm::ShowModal() {
  ModalResult = 0;
  return Backend().ShowModal(this);
}

void TForm::DoCreate() {
  ScaleToScreen();
  if (!OnCreate) return;
  if (Application != nullptr)
    Application->Fire(OnCreate, static_cast<TObject*>(this));
  else
    OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (!OnDestroy) return;
  if (Application != nullptr)
    Application->Fire(OnDestroy, static_cast<TObject*>(this));
  else
    OnDestroy(this);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  // The forms go first (last created first) while Application still answers.
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
  if (mainForm_ != nullptr && ShowMainForm) mainForm_->Show();
  if (!terminated_) Backend().Run();
}

void TApplication::Terminate() {
  terminated_ = true;
  Backend().Terminate();
}

void TApplication::ProcessMessages() { Backend().ProcessMessages(); }

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    ShowException("Unknown error");
  }
}

void TApplication::HandleException(const std::exception& e) {
  const auto* error = dynamic_cast<const Exception*>(&e);
  std::string text = ErrorBoxText(error != nullptr ? error->Message() : std::string(e.what()));
  if (const auto* io = dynamic_cast<const EInOutError*>(&e)) {
    const std::string detail = io->Detail();
    if (!detail.empty()) text += "\n" + detail.substr(0, detail.find('\0'));
  }
  ShowErrorBox(text);
}

std::string TApplication::ErrorBoxText(const std::string& message) {
  // The box shows a text only up to a NUL byte; the full stop goes where it is seen.
  const std::string shown = message.substr(0, message.find('\0'));
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') return shown + ".";
  return shown;
}

void TApplication::ShowException(const std::string& message) { ShowErrorBox(ErrorBoxText(message)); }

void TApplication::ShowErrorBox(const std::string& text) {
  if (errorBoxOpen_) return;
  struct Open {
    bool& flag;
    explicit Open(bool& f) : flag(f) { flag = true; }
    ~Open() { flag = false; }
  } open(errorBoxOpen_);
  MessageBox(text, Title, kMbOk | kMbIconStop);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return Backend().MessageBox(text, caption, flags);
}
