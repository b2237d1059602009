#include "vcl/win32/Win32Tray.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vcl/win32/Win32Backend.h"

namespace win32 {
namespace {

// The tray of Windows 95 and NT 4 takes only the first version of the
// record: up to and including a 64-character tip.
constexpr DWORD kNotifyIconDataV1Size = offsetof(NOTIFYICONDATAA, szTip) + 64;
static_assert(sizeof(void*) != 4 || kNotifyIconDataV1Size == 88);
// Balloons need the record of shell32 5.0: up to its balloon's title and
// flags (the GUID of 6.0 left out).
constexpr DWORD kNotifyIconDataV2Size = offsetof(NOTIFYICONDATAA, guidItem);
static_assert(sizeof(void*) != 4 || kNotifyIconDataV2Size == 488);
constexpr DWORD kNiifWarning = 0x2;

// DllGetVersion's answer, as shell32 4.71 and later give it.
struct TDllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
using DllGetVersionFn = HRESULT(CALLBACK*)(TDllVersionInfo*);

}  // namespace

TTrayIcons::TTrayIcons(TResourceCache& resources, UINT callbackMessage)
    : resources_(resources), callbackMessage_(callbackMessage) {
  // The shell's version tells whether it shows balloons; Windows 95 and
  // NT 4 have a shell32 without DllGetVersion.
  if (HMODULE shell = GetModuleHandleA("shell32.dll")) {
    auto getVersion = reinterpret_cast<DllGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "DllGetVersion")));
    TDllVersionInfo version{};
    version.cbSize = sizeof version;
    if (getVersion != nullptr && SUCCEEDED(getVersion(&version))) shell5_ = version.dwMajorVersion >= 5;
  }
}

TTrayIcons::~TTrayIcons() { Clear(); }

void TTrayIcons::Clear() {
  for (Tray* tray : trays_) {
    Remove(tray);
    tray->owner->Handle = nullptr;
    delete tray;
  }
  trays_.clear();
}

void TTrayIcons::Changed(TRxTrayIcon* owner) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (tray == nullptr) {
    tray = new Tray(owner, nextId_++);
    owner->Handle = tray;
    trays_.push_back(tray);
  }
  if (owner->Active())
    Show(tray);
  else
    Remove(tray);
}

void TTrayIcons::Destroyed(TRxTrayIcon* owner) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (tray == nullptr) return;
  Remove(tray);
  trays_.erase(std::remove(trays_.begin(), trays_.end(), tray), trays_.end());
  owner->Handle = nullptr;
  delete tray;
}

void TTrayIcons::Show(Tray* tray) {
  HICON icon = resources_.SmallIcon(tray->owner->CurrentIcon());
  // Every shell shows 63 characters; that of Windows 2000 and ME on shows
  // 127, in lines. The older ones have one line only.
  std::string tip = shell5_ ? tray->owner->Hint().substr(0, sizeof(NOTIFYICONDATAA{}.szTip) - 1)
                            : tray->owner->ShownTip();
  if (!shell5_) std::replace(tip.begin(), tip.end(), '\n', ' ');
  if (tray->shown && icon == tray->icon && tip == tray->tip) return;
  NOTIFYICONDATAA nid{};
  nid.cbSize = shell5_ ? kNotifyIconDataV2Size : kNotifyIconDataV1Size;
  nid.hWnd = hwnd_;
  nid.uID = tray->id;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = callbackMessage_;
  nid.hIcon = icon;
  std::strncpy(nid.szTip, tip.c_str(), sizeof nid.szTip - 1);
  bool ok = Shell_NotifyIconA(tray->shown ? NIM_MODIFY : NIM_ADD, &nid) != FALSE;
  // A tray that lost our icon (its host restarted) takes it back with ADD.
  if (!ok && tray->shown) ok = Shell_NotifyIconA(NIM_ADD, &nid) != FALSE;
  tray->shown = ok;
  if (ok) {
    tray->icon = icon;
    tray->tip = tip;
  }
}

bool TTrayIcons::Balloon(TRxTrayIcon* owner, const std::string& title, const std::string& text) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (!shell5_ || tray == nullptr || !tray->shown) return false;
  NOTIFYICONDATAA nid{};
  nid.cbSize = kNotifyIconDataV2Size;
  nid.hWnd = hwnd_;
  nid.uID = tray->id;
  nid.uFlags = NIF_INFO;
  std::strncpy(nid.szInfo, text.c_str(), sizeof nid.szInfo - 1);
  std::strncpy(nid.szInfoTitle, title.c_str(), sizeof nid.szInfoTitle - 1);
  nid.uTimeout = 15000;  // the shell keeps it between 10 and 30 s
  nid.dwInfoFlags = kNiifWarning;
  return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

void TTrayIcons::Remove(Tray* tray) {
  if (!tray->shown) return;
  NOTIFYICONDATAA nid{};
  nid.cbSize = kNotifyIconDataV1Size;
  nid.hWnd = hwnd_;
  nid.uID = tray->id;
  Shell_NotifyIconA(NIM_DELETE, &nid);
  tray->shown = false;
}

void TTrayIcons::ShowAgain() {
  for (Tray* tray : trays_) {
    tray->shown = false;
    if (tray->owner->Active()) Show(tray);
  }
}

void TTrayIcons::RemoveAll() {
  for (Tray* tray : trays_) Remove(tray);
}

void TTrayIcons::Message(WPARAM id, LPARAM mouse) {
  TRxTrayIcon* owner = nullptr;
  for (Tray* tray : trays_)
    if (tray->id == id) owner = tray->owner;
  if (owner == nullptr) return;
  switch (static_cast<UINT>(mouse)) {
    case WM_LBUTTONDBLCLK:
      owner->DblClick();
      break;
    case WM_RBUTTONUP: {
      POINT p{};
      GetCursorPos(&p);
      owner->RightButtonUp(p.x, p.y);
      break;
    }
    default:
      break;
  }
}

// The tray's menu, on the hidden window like the icons.
void TWin32Backend::PopupMenu(TPopupMenu* menu, int x, int y) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  const std::vector<TMenuItem*> items = menu->Items();
  for (std::size_t i = 0; i < items.size(); ++i)
    AppendMenuA(popup, MF_STRING, i + 1, items[i]->Caption().c_str());
  // Without the foreground the menu would not close on a click elsewhere;
  // the posted message lets a second opening work (Q135788).
  SetForegroundWindow(util_.hwnd);
  const int chosen = static_cast<int>(TrackPopupMenu(
      popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, 0, util_.hwnd, nullptr));
  PostMessageA(util_.hwnd, WM_NULL, 0, 0);
  DestroyMenu(popup);
  const std::vector<TMenuItem*>& now = menu->Items();
  if (chosen > 0 && static_cast<std::size_t>(chosen) <= now.size() && now[chosen - 1] == items[chosen - 1])
    now[chosen - 1]->Click();
}

}  // namespace win32
