// Timers on the hidden window, and the message loops: the program's, a
// modal box's, and the one a handler runs to let messages through.
#include "vcl/win32/Win32Backend.h"

namespace win32 {

// ---------------------------------------------------------------- timers

void TWin32Backend::TimerChanged(TTimer* timer) {
  TimerDestroyed(timer);
  if (!timer->Running() || util_.hwnd == nullptr) return;
  // A fresh id at every start: a tick of the old schedule still queued
  // finds nothing.
  const UINT_PTR id = nextTimerId_++;
  if (SetTimer(util_.hwnd, id, timer->Interval(), nullptr) == 0) return;
  timerIds_[timer] = id;
  timers_[id] = timer;
}

void TWin32Backend::TimerDestroyed(TTimer* timer) {
  auto it = timerIds_.find(timer);
  if (it == timerIds_.end()) return;
  KillTimer(util_.hwnd, it->second);
  timers_.erase(it->second);
  timerIds_.erase(it);
}

void TWin32Backend::TimerTick(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->Tick();
}

// ---------------------------------------------------------------- loops

void TWin32Backend::Deliver(MSG& msg) {
  // Tab and the arrow keys move between the controls of a form.
  if (msg.hwnd != nullptr && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    HWND root = msg.hwnd;
    while ((GetWindowLongA(root, GWL_STYLE) & WS_CHILD) != 0) {
      HWND parent = GetParent(root);
      if (parent == nullptr) break;
      root = parent;
    }
    if (IsFormWindow(root) && IsDialogMessageA(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void TWin32Backend::Run() {
  MSG msg;
  while (!quit_) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Deliver(msg);
  }
  quit_ = true;
}

void TWin32Backend::Terminate() { PostQuitMessage(0); }

int TWin32Backend::ShowModal(TForm* form) {
  std::vector<HWND> disabled;
  for (TControlWindow* f : forms_)
    if (f->control != form && IsWindowEnabled(f->hwnd)) {
      EnableWindow(f->hwnd, FALSE);
      disabled.push_back(f->hwnd);
    }
  form->Show();
  MSG msg;
  while (!quit_ && form->Visible() && form->ModalResult == 0) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      quit_ = true;  // Run ends when the handler returns
      break;
    }
    Deliver(msg);
  }
  // The owner comes back before the box goes, so the focus returns to it.
  for (HWND hwnd : disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  if (form->Visible()) form->Hide();
  return form->ModalResult;
}

void TWin32Backend::ProcessMessages() {
  MSG msg;
  while (!quit_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit_ = true;  // Run sees it when the handler returns
      break;
    }
    Deliver(msg);
  }
}

}  // namespace win32
