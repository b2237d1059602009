// Forms and the application object.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "vcl/Controls.h"
#include "vcl/SysUtils.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poScreenCenter };

// A top-level window. Its constructor builds its components; OnCreate runs
// after that, from TApplication::CreateForm, and OnDestroy runs before the
// components are freed.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TFormBorderStyle BorderStyle = bsSizeable;
  bool BorderIconMinimize = true;
  bool BorderIconMaximize = true;
  bool BorderIconSystemMenu = true;
  TFormStyle FormStyle = fsNormal;
  TPosition Position = poDefault;

  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientSize(int width, int height);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  // The pixels per inch the form is laid out for: 96 as built, then the
  // screen's once it is created (or first shown), then its monitor's.
  int PixelsPerInch() const { return pixelsPerInch_; }
  // Re-scales every control, the form's own size too, from its design to
  // the new value.
  void ScaleTo(int pixelsPerInch);
  // Scales to `pixelsPerInch`, or to the largest value below it at which
  // the window, frame and all, fits the work area of the screen at `around`:
  // the layout stays whole and every part of it on the screen. It goes no
  // lower than 72 (three quarters of the design) for that; a window too
  // large even there is cut to the work area.
  void ScaleToFit(int pixelsPerInch, const TRect& around);
  // The window moved to a screen of another scale (or was made on one);
  // `suggested` is the rectangle Windows offers it there.
  void DpiChanged(int pixelsPerInch, const TRect& suggested) { ScaleToFit(pixelsPerInch, suggested); }
  // The window on the screen, frame included.
  TRect WindowRect() const;

  // Makes it visible and brings it to the front.
  void Show();
  void Hide();
  void SetVisible(bool value) override;
  void BringToFront();
  // Closing the main form ends the application; any other form only hides.
  void Close();
  // Shows it as a modal box; the result is ModalResult once it is closed
  // (at once on a back end that cannot wait).
  int ShowModal();
  int ModalResult = 0;  // kIdOk, kIdCancel...
  // The user pressed the close box.
  void CloseQuery() { Close(); }

  void DoCreate();
  void BeforeDestruction() override;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

 private:
  // Forms made without CreateForm scale when first shown; a form shown
  // again fits the work area as it is then.
  void ScaleToScreen();
  int pixelsPerInch_ = 96;
  // The scale the screen asked for, before any fitting to its work area.
  int askedPixelsPerInch_ = 96;
  bool scaledToScreen_ = false;
};

// The screen's pixels per inch, as the back end reads it (96 without one).
int ScreenPixelsPerInch();

// The rectangle `window` moved (and where larger, cut) to lie inside `work`;
// as it is when `work` is empty.
TRect KeepInside(const TRect& window, const TRect& work);
// A window of that size in the middle of `work`.
TRect CentredIn(int width, int height, const TRect& work);

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  std::string Title;
  bool ShowMainForm = true;
  TForm* MainForm() const { return mainForm_; }
  bool Terminated() const { return terminated_; }

  void Initialize();
  // Creates a form owned by the application and stores it in *reference
  // before its OnCreate runs; the first form created becomes the main form.
  // Arguments after the reference go to the form's constructor.
  template <class T, class... A>
  void CreateForm(T** reference, A&&... args) {
    T* form = new T(this, std::forward<A>(args)...);
    *reference = form;
    if (mainForm_ == nullptr) mainForm_ = form;
    form->DoCreate();
  }
  // Runs the message loop until Terminate; then frees the forms.
  void Run();
  void Terminate();
  // Lets pending messages run; may be called from inside a handler.
  void ProcessMessages();

  // The one place where the events that the back end delivers run: an
  // exception that leaves the handler is shown in the error box.
  void Dispatch(const std::function<void()>& handler);
  template <class E, class... A>
  void Fire(const E& event, A&&... args) {
    if (event) Dispatch([&] { event(std::forward<A>(args)...); });
  }

  // The error box for an exception: its message, and for a file error a
  // second line with the file's name and the system's words for the code.
  void HandleException(const std::exception& e);
  // The error box: caption = Title, stop icon, OK; the text up to a NUL byte,
  // with a full stop added when its last character sorts after ".". While
  // one error box is open (its modal loop still runs the timers) no second
  // one opens: what fails meanwhile is not shown.
  void ShowException(const std::string& message);
  static std::string ErrorBoxText(const std::string& message);
  bool ErrorBoxOpen() const { return errorBoxOpen_; }

  // Another copy of the program asked this one to show itself (see
  // TBackend::ListenForShowRequests).
  TNotifyEvent OnShowRequest;
  // The machine is about to sleep (WM_POWERBROADCAST's suspend, where the
  // system sends it).
  TNotifyEvent OnSuspend;

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

  // A form going away stops being the main form.
  void FormDestroyed(TForm* form);

 private:
  void ShowErrorBox(const std::string& text);

  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool errorBoxOpen_ = false;
};

extern TApplication* Application;

// MessageBox flags and results (the Windows values).
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbIconStop = 0x10;
constexpr unsigned kMbIconWarning = 0x30;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr unsigned kMbYesNo = 0x4;
constexpr int kIdYes = 6;
