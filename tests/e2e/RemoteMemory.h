// The program's memory as the probe reads it from outside: the process of a
// window, its pointers as wide as that process has them (a 64-bit probe
// reads the shipped 32-bit program too), and the component name of one of
// its controls and whether it is drawn. Shared with the Wine unit test that pins the layout it
// reads (tests/unit/win32/test_win32_forms.cpp).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>

class TRemoteProcess {
 public:
  explicit TRemoteProcess(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                           FALSE, pid);
    if (process_ == nullptr) return;
    BOOL wow64 = FALSE;
    narrow_ = sizeof(void*) == 4 || (IsWow64Process(process_, &wow64) && wow64);
    offset_ = FindOffset(window);
  }
  ~TRemoteProcess() {
    if (process_ != nullptr) CloseHandle(process_);
  }
  TRemoteProcess(const TRemoteProcess&) = delete;
  TRemoteProcess& operator=(const TRemoteProcess&) = delete;

  bool Ok() const { return process_ != nullptr; }
  HANDLE Handle() const { return process_; }
  // 32-bit pointers.
  bool Narrow() const { return narrow_; }
  std::size_t PointerSize() const { return narrow_ ? 4 : 8; }
  // Where the process's own address `address` really lies (see FindOffset).
  UINT_PTR Real(UINT_PTR address) const { return address + offset_; }

  bool Read(UINT_PTR address, void* out, std::size_t size) const {
    SIZE_T got = 0;
    return address != 0 && ReadProcessMemory(process_, reinterpret_cast<void*>(Real(address)), out, size, &got) &&
           got == size;
  }
  // A pointer or a size_t of the process.
  bool ReadWord(UINT_PTR address, UINT_PTR& value) const {
    value = 0;
    if (narrow_) {
      DWORD narrow = 0;
      if (!Read(address, &narrow, sizeof narrow)) return false;
      value = narrow;
      return true;
    }
    return Read(address, &value, sizeof value);
  }

 private:
  // Under qemu's user-mode emulator a 32-bit process's memory lies above its
  // own addresses by the emulator's guest base (a page or a few: the lowest
  // free addresses), and Wine reads and writes another process's memory at
  // the bare address. The headers of the module that made the window show
  // where: the first page step at which they are there.
  UINT_PTR FindOffset(HWND window) const {
    const UINT_PTR base = static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    if (base == 0) return 0;
    for (UINT_PTR offset = 0; offset <= 16 * 1024 * 1024; offset += 4096) {
      IMAGE_DOS_HEADER dos{};
      if (!ReadProcessMemory(process_, reinterpret_cast<void*>(base + offset), &dos, sizeof dos, nullptr) ||
          dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 || dos.e_lfanew > 4096)
        continue;
      DWORD signature = 0;
      if (ReadProcessMemory(process_, reinterpret_cast<void*>(base + offset + dos.e_lfanew), &signature,
                            sizeof signature, nullptr) &&
          signature == IMAGE_NT_SIGNATURE)
        return offset;
    }
    return 0;
  }

  HANDLE process_ = nullptr;
  bool narrow_ = false;
  UINT_PTR offset_ = 0;
};

// The window object of one of the program's controls, where the Windows
// back end keeps it (src/vcl/win32/Win32Window.h): in the window's
// GWLP_USERDATA; after its table pointer the window, the base procedure and
// the back end, then the control and the flag of whether it is drawn.
constexpr std::size_t kControlWord = 4;  // in the window object
constexpr std::size_t kVisibleWord = 5;

inline UINT_PTR WindowObject(const TRemoteProcess& process, HWND window) {
  return static_cast<UINT_PTR>(GetWindowLongPtrA(window, GWLP_USERDATA)) &
         (process.Narrow() ? 0xFFFFFFFFu : ~UINT_PTR{0});
}

// The component name: the control's Name comes after its own table pointer,
// a std::string of libstdc++ (its text pointer, then its length). Empty for
// a window that is not one of a control, or a control on its way out.
inline std::string ComponentName(const TRemoteProcess& process, HWND window) {
  constexpr std::size_t kNameWord = 1;  // in the control
  constexpr UINT_PTR kLongestName = 255;
  const std::size_t word = process.PointerSize();
  const UINT_PTR object = WindowObject(process, window);
  UINT_PTR control = 0, text = 0, length = 0;
  if (object == 0 || !process.ReadWord(object + kControlWord * word, control) || control == 0 ||
      !process.ReadWord(control + kNameWord * word, text) || !process.ReadWord(control + (kNameWord + 1) * word, length) ||
      length == 0 || length > kLongestName)
    return "";
  std::string name(length, '\0');
  if (!process.Read(text, name.data(), length)) return "";
  return name;
}

// Whether the control is drawn: a label's own window keeps the visible
// flag it was made with (the parent draws it). 1 or 0; -1 when unknown.
inline int ControlDrawn(const TRemoteProcess& process, HWND window) {
  const std::size_t word = process.PointerSize();
  const UINT_PTR object = WindowObject(process, window);
  UINT_PTR control = 0;
  unsigned char drawn = 0;
  if (object == 0 || !process.ReadWord(object + kControlWord * word, control) || control == 0 ||
      !process.Read(object + kVisibleWord * word, &drawn, 1) || drawn > 1)
    return -1;
  return drawn;
}
