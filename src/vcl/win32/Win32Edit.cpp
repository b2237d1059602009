// The one-line edit box, the check box and the drop-down list: Windows'
// own.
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

class TCheckBoxWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, true}; }
  void Created() override { Check(); }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    checked = SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    static_cast<TCheckBox*>(control)->UserClicked(checked);
    return true;
  }
  void Apply() override {
    TControlWindow::Apply();
    Check();
  }

 private:
  // Only what changed: a check set again would repaint the box.
  void Check() {
    const bool want = static_cast<const TCheckBox&>(*control).Checked();
    if (made && want == checked) return;
    made = true;
    checked = want;
    SendMessageA(hwnd, BM_SETCHECK, want ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  bool made = false;
  bool checked = false;
};

// A drop-down list of texts: filled again only when its texts changed.
class TComboBoxWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, true}; }
  void Created() override { Fill(); }
  bool Command(WORD code) override {
    if (code != CBN_SELCHANGE) return false;
    const auto index = static_cast<int>(SendMessageA(hwnd, CB_GETCURSEL, 0, 0));
    shownIndex = index;
    static_cast<TComboBox*>(control)->Select(index);
    return true;
  }
  void Apply() override {
    TControlWindow::Apply();
    Fill();
  }

 private:
  void Fill() {
    const auto& box = static_cast<const TComboBox&>(*control);
    if (box.Generation() != generation) {
      generation = box.Generation();
      SendMessageA(hwnd, CB_RESETCONTENT, 0, 0);
      for (const std::string& item : box.Items())
        SendMessageA(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      shownIndex = -2;
    }
    if (box.ItemIndex() == shownIndex) return;
    shownIndex = box.ItemIndex();
    SendMessageA(hwnd, CB_SETCURSEL, static_cast<WPARAM>(shownIndex), 0);
  }
  int generation = -1;
  int shownIndex = -2;
};

}  // namespace

TControlWindow* NewComboBoxWindow(TWin32Backend& backend, TComboBox& box) { return new TComboBoxWindow(backend, box); }

TControlWindow* NewCheckBoxWindow(TWin32Backend& backend, TCheckBox& box) { return new TCheckBoxWindow(backend, box); }

TControlWindow* NewEditWindow(TWin32Backend& backend, TEdit& edit) { return new TEditWindow(backend, edit); }

}  // namespace win32
