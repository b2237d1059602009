// What the form library asks of the platform: realising controls, timers, the
// tray, message boxes and the message loop. The Windows back end does it with
// real windows; the headless one records it for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TControl;
class TForm;
class TTimer;
class TRxTrayIcon;
struct TFont;
class TPopupMenu;
struct TRect;
struct TFont;

// What the system's Save As box is asked, and what the user chose.
struct TSaveDialog {
  std::string Title;
  std::string FileName;  // in: the name proposed; out: the one chosen, with its folder
  // Caption and pattern of each choice of "Save as type".
  std::vector<std::pair<std::string, std::string>> Filters;
  int FilterIndex = 1;     // in and out, counted from 1 as Windows does
  std::string DefaultExt;  // added to a name typed without one
};

class TBackend {
 public:
  virtual ~TBackend() = default;

  // A timer's Running() or Interval changed: start, restart or stop it.
  virtual void TimerChanged(TTimer* timer) = 0;
  virtual void TimerDestroyed(TTimer* timer) = 0;

  // A property of a control changed (or the control is new).
  virtual void ControlChanged(TControl* control) = 0;
  virtual void ControlDestroyed(TControl* control) = 0;
  virtual void FormShow(TForm* form) = 0;  // visible and in front
  virtual void FormHide(TForm* form) = 0;
  virtual void FormBringToFront(TForm* form) = 0;

  // The tray icon's Active, tip or picture changed.
  virtual void TrayChanged(TRxTrayIcon* tray) = 0;
  virtual void TrayDestroyed(TRxTrayIcon* tray) = 0;
  // A balloon from the icon; false where the shell shows none.
  virtual bool TrayBalloon(TRxTrayIcon*, const std::string& /*title*/, const std::string& /*text*/) { return false; }
  virtual void PopupMenu(TPopupMenu* menu, int x, int y) = 0;

  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The Save As box over the active form; false when the user cancels it
  // (and where the platform has none: the default).
  virtual bool SaveFileDialog(TSaveDialog& dialog);
  // Shows the form and, where the platform can, runs the messages until it
  // is closed, with the program's other forms disabled. The default (and the
  // headless one) only shows it.
  virtual int ShowModal(TForm* form);
  // A control that paints itself has something new to show.
  virtual void ControlInvalidated(TControl*) {}

  // One copy of the program per folder: the first listens under a name made
  // from its folder; a second posts a request to that name, and the first
  // fires Application->OnShowRequest. False when nobody listens.
  virtual void ListenForShowRequests(const std::string& name) = 0;
  virtual bool PostShowRequest(const std::string& name) = 0;

  virtual void Run() = 0;        // until Terminate
  virtual void Terminate() = 0;  // ends Run
  virtual void ProcessMessages() = 0;

  // The screen's pixels per inch, read once at start.
  virtual int PixelsPerInch() { return 96; }
  // The height of a line of text in the font (a group box's caption); the
  // default takes the font's own height.
  virtual int TextHeight(const TFont& font);
  // The part of the screen that windows may take (the screen less the task
  // bar), of the screen that holds `around` or is nearest to it. Empty: not
  // known, no limit.
  virtual TRect WorkArea(const TRect& around);
  // How far the form's frame (borders, caption) reaches out from its client
  // area on each side.
  virtual TRect FrameInsets(const TForm& form);
  // How wide a text comes out in a font on the screen, for a form that lays
  // itself out before anything is painted; 0 where nothing is shown.
  virtual int TextWidth(const std::string& text, const TFont& font);
};

// The back end in force; a do-nothing one until a real one is set.
TBackend& Backend();
// Returns the back end it replaces (null for the built-in one).
TBackend* SetBackend(TBackend* backend);
