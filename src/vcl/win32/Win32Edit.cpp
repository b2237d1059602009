// The one-line edit box: Windows' own, its text the control's caption.
#include "vcl/win32/Win32Backend.h"

namespace win32 {
namespace {

class TEditWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, true}; }
  void Created() override {
    const int limit = static_cast<const TEdit&>(*control).MaxLength;
    if (limit > 0) SendMessageA(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  }
  // What the user typed goes into the control; the window has it already.
  bool Command(WORD code) override {
    if (code != EN_CHANGE) return false;
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    static_cast<TEdit*>(control)->UserTyped(text);
    caption = text;
    return true;
  }
};

}  // namespace

TControlWindow* NewEditWindow(TWin32Backend& backend, TEdit& edit) { return new TEditWindow(backend, edit); }

}  // namespace win32
