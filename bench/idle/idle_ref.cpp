// A reference for bench/idle.sh: the least a Windows program can do while it
// waits, to set Linkhora's idle cost beside it.
//
//   idle_ref timer MS [shown]   a window with a timer every MS ms that does
//                               nothing; hidden unless "shown"
//   idle_ref tray MS            a tray icon whose picture changes every MS ms
//
// It runs until its wineserver is stopped.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
HICON icons[2];
int frame = 0;
bool trayMode = false;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && trayMode) {
    frame ^= 1;
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 1;
    nid.uFlags = NIF_ICON;
    nid.hIcon = icons[frame];
    Shell_NotifyIconA(NIM_MODIFY, &nid);
    return 0;
  }
  if (msg == WM_TIMER) return 0;
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 2;
  trayMode = std::strcmp(__argv[1], "tray") == 0;
  const UINT interval = static_cast<UINT>(std::atoi(__argv[2]));
  const bool shown = __argc > 3 && std::strcmp(__argv[3], "shown") == 0;

  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "IdleReference";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowA("IdleReference", "idle reference", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            240, 120, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  if (shown) ShowWindow(hwnd, SW_SHOWNORMAL);

  if (trayMode) {
    icons[0] = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    icons[1] = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION));
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 1;
    nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = icons[0];
    std::strcpy(nid.szTip, "idle reference");
    Shell_NotifyIconA(NIM_ADD, &nid);
  }
  SetTimer(hwnd, 1, interval, nullptr);

  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
