// The edit box on the real back end (under Wine here): what the program sets
// shows, what the user types comes back, and Enter and Escape press the
// form's default and cancel buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Backend.h"

namespace {

std::string WindowText(const TControl& control) {
  char text[256] = {};
  GetWindowTextA(static_cast<HWND>(control.Handle), text, sizeof text);
  return text;
}

TEST(Win32Edit, TypingComesBackAndEnterOrEscapePressTheFormsButtons) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  auto* form = new TForm(&app);
  form->BorderStyle = bsDialog;
  form->SetClientSize(200, 100);
  auto* edit = new TEdit(form, form);
  edit->SetBounds(10, 10, 80, 21);
  edit->MaxLength = 4;
  auto* ok = new TBitBtn(form, form);
  ok->SetBounds(10, 60, 80, 25);
  ok->Default = true;
  auto* cancel = new TBitBtn(form, form);
  cancel->SetBounds(100, 60, 80, 25);
  cancel->Cancel = true;
  int oks = 0, cancels = 0;
  std::function<void(TObject*)> onOk = [&](TObject*) { ++oks; };
  std::function<void(TObject*)> onCancel = [&](TObject*) { ++cancels; };
  ok->SetOnClick(TNotifyEvent::Of(&onOk));
  cancel->SetOnClick(TNotifyEvent::Of(&onCancel));

  edit->SetText("40");
  form->Show();
  app.ProcessMessages();
  ASSERT_NE(edit->Handle, nullptr);
  HWND box = static_cast<HWND>(edit->Handle);
  EXPECT_EQ(WindowText(*edit), "40");

  SetFocus(box);
  SendMessageA(box, EM_SETSEL, 2, 2);
  for (char c : std::string("567")) SendMessageA(box, WM_CHAR, static_cast<WPARAM>(c), 1);
  EXPECT_EQ(edit->Text(), "4056");  // four characters at most
  EXPECT_EQ(WindowText(*edit), "4056");

  edit->SetText("12");
  EXPECT_EQ(WindowText(*edit), "12");
  EXPECT_EQ(edit->Text(), "12");

  // Keys go through the message loop, as the user's do.
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
  app.ProcessMessages();
  EXPECT_EQ(oks, 1);
  PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
  app.ProcessMessages();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(oks, 1);
}

}  // namespace
