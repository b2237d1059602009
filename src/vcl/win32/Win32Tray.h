// The program's icons in the notification area, through Shell_NotifyIconA:
// the first version of its record on the shells of Windows 95 and NT 4,
// balloons and tips of two lines from that of Windows 2000 and ME on.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Paint.h"

namespace win32 {

class TTrayIcons {
 public:
  TTrayIcons(TResourceCache& resources, UINT callbackMessage);
  ~TTrayIcons();
  TTrayIcons(const TTrayIcons&) = delete;
  TTrayIcons& operator=(const TTrayIcons&) = delete;

  // The window the shell tells of clicks, once it is there.
  void SetWindow(HWND hwnd) { hwnd_ = hwnd; }

  void Changed(TRxTrayIcon* owner);
  void Destroyed(TRxTrayIcon* owner);
  bool Balloon(TRxTrayIcon* owner, const std::string& title, const std::string& text);
  // The callback message: a click on icon `id`.
  void Message(WPARAM id, LPARAM mouse);
  // Explorer started again with an empty tray.
  void ShowAgain();
  // Windows is going down and will not run our destructors.
  void RemoveAll();
  // Every icon out of the tray and forgotten, while the window is still there.
  void Clear();

 private:
  struct Tray {
    Tray(TRxTrayIcon* o, UINT i) : owner(o), id(i) {}
    TRxTrayIcon* owner;
    UINT id;
    bool shown = false;
    HICON icon = nullptr;
    std::string tip;
  };
  void Show(Tray* tray);
  void Remove(Tray* tray);

  TResourceCache& resources_;
  UINT callbackMessage_;
  HWND hwnd_ = nullptr;
  std::vector<Tray*> trays_;
  UINT nextId_ = 1;
  // The shell of Windows 2000 and ME (shell32 5.0) on: balloons, and tips
  // of two lines.
  bool shell5_ = false;
};

}  // namespace win32
