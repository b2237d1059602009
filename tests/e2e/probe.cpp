// A small Win32 helper for the end-to-end scenarios. It runs under the same
// wineserver as the program and looks at it from outside: windows and their
// texts, message boxes, the tray, clicks on our own controls, file locks.
//
// Texts are printed with bytes outside printable ASCII (and the backslash) as
// \xHH, and arguments may use the same escapes, so the shell script compares
// plain ASCII.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RemoteMemory.h"

namespace {

// ---------------------------------------------------------------- texts

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 &&
        HexDigit(s[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// WM_GETTEXT works across processes, where GetWindowTextA would not ask.
std::string TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return "";
  std::vector<char> buffer(length + 2);
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_ABORTIFHUNG, 2000, &got))
    return "";
  return std::string(buffer.data(), std::min<std::size_t>(got, length + 1));
}

// The program's memory (RemoteMemory.h), each process opened once.
const TRemoteProcess* ProcessOf(HWND hwnd) {
  static std::vector<std::pair<DWORD, std::unique_ptr<TRemoteProcess>>> processes;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  for (const auto& [id, process] : processes)
    if (id == pid) return process->Ok() ? process.get() : nullptr;
  processes.emplace_back(pid, std::make_unique<TRemoteProcess>(hwnd));
  const TRemoteProcess* process = processes.back().second.get();
  return process->Ok() ? process : nullptr;
}

// The component name of one of the program's controls.
std::string NameOf(HWND hwnd) {
  const TRemoteProcess* process = ProcessOf(hwnd);
  return process != nullptr ? ComponentName(*process, hwnd) : "";
}

std::string ClassOf(HWND hwnd) {
  char name[256] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

void Out(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// ---------------------------------------------------------------- finding windows

// Callbacks are functions of their own: a lambda cannot be __stdcall, which
// the 32-bit build's callbacks are.
BOOL CALLBACK AddWindow(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&all));
  return all;
}

// Every descendant, depth first, in z order.
void Descendants(HWND parent, std::vector<HWND>& out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    out.push_back(child);
    Descendants(child, out);
  }
}

// "class:NAME" or "class:NAME/TITLE" or a title; a visible match wins.
HWND FindTop(const std::string& selector) {
  std::string cls, title = selector;
  bool byClass = false;
  if (selector.rfind("class:", 0) == 0) {
    byClass = true;
    const std::string rest = selector.substr(6);
    const std::size_t slash = rest.find('/');
    cls = rest.substr(0, slash);
    title = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  }
  const bool anyTitle = byClass && title.empty();
  HWND hidden = nullptr;
  for (HWND hwnd : TopLevelWindows()) {
    if (byClass && ClassOf(hwnd) != cls) continue;
    if (!anyTitle && TextOf(hwnd) != title) continue;
    if (IsWindowVisible(hwnd)) return hwnd;
    if (hidden == nullptr) hidden = hwnd;
  }
  return hidden;
}

// Its own flag, whether or not its parents are shown. A label of ours
// keeps its window's flag as it was made (its parent draws it): its
// control's counts.
bool OwnVisible(HWND hwnd) {
  if (ClassOf(hwnd) == "TLabel")
    if (const TRemoteProcess* process = ProcessOf(hwnd))
      if (const int drawn = ControlDrawn(*process, hwnd); drawn >= 0) return drawn == 1;
  return (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}
// Shown on the screen: its own flag and its parent's.
bool Visible(HWND hwnd) {
  if (ClassOf(hwnd) != "TLabel") return IsWindowVisible(hwnd);
  HWND parent = GetParent(hwnd);
  return OwnVisible(hwnd) && (parent == nullptr || IsWindowVisible(parent));
}

// A child by its text, "name:NAME" by its component name, or "@x,y" for the
// deepest visible child of ours under that point of the top window's client
// area.
HWND FindChild(HWND top, const std::string& selector) {
  std::vector<HWND> children;
  Descendants(top, children);
  if (selector.rfind("name:", 0) == 0) {
    for (HWND child : children)
      if (NameOf(child) == selector.substr(5)) return child;
    return nullptr;
  }
  if (!selector.empty() && selector[0] == '@') {
    int x = 0, y = 0;
    if (std::sscanf(selector.c_str() + 1, "%d,%d", &x, &y) != 2) return nullptr;
    POINT p{x, y};
    ClientToScreen(top, &p);
    HWND best = nullptr;
    for (HWND child : children) {
      RECT r;
      GetWindowRect(child, &r);
      if (OwnVisible(child) && PtInRect(&r, p) && ClassOf(child) != "TLabel") best = child;
    }
    return best;
  }
  for (HWND child : children)
    if (TextOf(child) == selector) return child;
  return nullptr;
}

std::string Describe(HWND hwnd, HWND origin) {
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  if (origin != nullptr) ScreenToClient(origin, &p);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return Fmt("%p\tpid=%lu\tclass=%s\tid=%ld\tvisible=%d\town=%d\trect=%ld,%ld,%ld,%ld\ttext=",
             static_cast<void*>(hwnd), pid, Escape(ClassOf(hwnd)).c_str(), static_cast<long>(GetDlgCtrlID(hwnd)),
             Visible(hwnd) ? 1 : 0, OwnVisible(hwnd) ? 1 : 0, p.x, p.y, r.right - r.left,
             r.bottom - r.top) +
         Escape(TextOf(hwnd));
}

double Seconds(const char* s) { return s != nullptr ? std::atof(s) : 10.0; }

// Polls until the predicate finds something or the time is up.
template <typename F>
HWND WaitFor(double seconds, F find) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (HWND hwnd = find()) return hwnd;
    if (static_cast<LONG>(GetTickCount() - until) >= 0) return nullptr;
    Sleep(100);
  }
}

// ---------------------------------------------------------------- message boxes

// The kind of icon a message box shows, by the colours on the screen.
std::string IconKind(HWND box) {
  HWND icon = nullptr;
  std::vector<HWND> children;
  Descendants(box, children);
  for (HWND child : children)
    if (ClassOf(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = child;
  if (icon == nullptr) return "none";
  RECT r;
  GetWindowRect(icon, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return "none";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  int red = 0, yellow = 0, blue = 0;
  const auto* px = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < w * h; ++i) {
    const int b = px[4 * i], g = px[4 * i + 1], rr = px[4 * i + 2];
    if (rr > 170 && g < 90 && b < 90) ++red;
    if (rr > 170 && g > 170 && b < 90) ++yellow;
    if (b > 150 && rr < 100) ++blue;
  }
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const char* kind = "other";
  if (red >= 60 && red > yellow && red > blue) kind = "stop";
  else if (yellow >= 60 && yellow > blue) kind = "warning";
  else if (blue >= 60) kind = "information";
  return Fmt("%s (red=%d yellow=%d blue=%d)", kind, red, yellow, blue);
}

HWND FindBox(const std::string& caption) {
  for (HWND hwnd : TopLevelWindows())
    if (ClassOf(hwnd) == "#32770" && IsWindowVisible(hwnd) && TextOf(hwnd) == caption) return hwnd;
  return nullptr;
}

void PrintBox(HWND box) {
  Out("caption=" + Escape(TextOf(box)));
  HWND text = GetDlgItem(box, 0xFFFF);
  Out("text=" + Escape(text != nullptr ? TextOf(text) : ""));
  Out("icon=" + IconKind(box));
  std::vector<HWND> children;
  Descendants(box, children);
  for (HWND child : children)
    if (ClassOf(child) == "Button" && IsWindowVisible(child)) Out("button=" + Escape(TextOf(child)));
}

// ---------------------------------------------------------------- commands

int Windows(bool all) {
  for (HWND hwnd : TopLevelWindows())
    if (all || IsWindowVisible(hwnd)) Out(Describe(hwnd, nullptr));
  return 0;
}

// The top window, or nullptr once it has said which is missing.
HWND RequireTop(const std::string& selector) {
  HWND top = FindTop(selector);
  if (top == nullptr) Out("no window " + Escape(selector));
  return top;
}

// A child of a top window, or nullptr once it has said which is missing.
HWND RequireChild(const std::string& topSelector, const std::string& childSelector, HWND& top) {
  top = RequireTop(topSelector);
  if (top == nullptr) return nullptr;
  HWND child = FindChild(top, childSelector);
  if (child == nullptr) Out("no control " + Escape(childSelector));
  return child;
}

int Texts(const std::string& selector) {
  HWND top = RequireTop(selector);
  if (top == nullptr) return 2;
  Out(Describe(top, nullptr));
  std::vector<HWND> children;
  Descendants(top, children);
  for (HWND child : children) Out(Describe(child, top));
  return 0;
}

// The text of one child, found by its text, name or place.
int Text(const std::string& topSelector, const std::string& childSelector) {
  HWND top = nullptr;
  HWND child = RequireChild(topSelector, childSelector, top);
  if (child == nullptr) return 2;
  Out(Escape(TextOf(child)));
  return 0;
}

// The children as texts shows them, each line led by the component name.
int Names(const std::string& selector) {
  HWND top = RequireTop(selector);
  if (top == nullptr) return 2;
  std::vector<HWND> children;
  Descendants(top, children);
  for (HWND child : children)
    Out(Escape(NameOf(child)) + "\t" + Describe(child, top));
  return 0;
}

// Returns once the program's thread has taken a message sent to the window:
// the work it was doing when asked (a timer's handler) is over, or it waits
// in a message loop of its own (a message box).
int Idle(const std::string& selector, double seconds) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  DWORD error = 0;
  for (;;) {
    const LONG left = static_cast<LONG>(until - GetTickCount());
    if (left <= 0) break;
    HWND hwnd = FindTop(selector);
    DWORD_PTR ignored = 0;
    SetLastError(0);
    if (hwnd != nullptr &&
        SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(left), &ignored)) {
      Out("idle");
      return 0;
    }
    error = hwnd == nullptr ? 1400 : GetLastError();  // 1400: no such window
    Sleep(100);
  }
  Out(Fmt("not idle: %s (error %lu)", Escape(selector).c_str(), error));
  return 1;
}

int Wait(const std::string& selector, double seconds, bool visible) {
  HWND hwnd = WaitFor(seconds, [&]() -> HWND {
    HWND h = FindTop(selector);
    return h != nullptr && (!visible || IsWindowVisible(h)) ? h : nullptr;
  });
  if (hwnd == nullptr) {
    Out("timeout waiting for " + Escape(selector));
    return 1;
  }
  Out(Describe(hwnd, nullptr));
  return 0;
}

int Gone(const std::string& selector, double seconds) {
  const bool gone = WaitFor(seconds, [&]() -> HWND {
                      HWND h = FindTop(selector);
                      return h == nullptr || !IsWindowVisible(h) ? reinterpret_cast<HWND>(1) : nullptr;
                    }) != nullptr;
  Out(gone ? "gone" : "still there: " + Escape(selector));
  return gone ? 0 : 1;
}

int Box(const std::string& caption, double seconds, bool dismiss) {
  HWND box = WaitFor(seconds, [&] { return FindBox(caption); });
  if (box == nullptr) {
    Out("no box");
    return 1;
  }
  Sleep(300);  // let it paint before the icon is looked at
  PrintBox(box);
  if (!dismiss) return 0;
  HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) ok = FindChild(box, "OK");
  if (ok != nullptr)
    PostMessageA(ok, BM_CLICK, 0, 0);
  else
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  const bool gone = WaitFor(10, [&]() -> HWND { return IsWindow(box) && IsWindowVisible(box) ? nullptr : box; });
  Out(gone ? "dismissed" : "box stays");
  return gone ? 0 : 1;
}

// Our speed buttons act on a press and a release inside them.
int Click(const std::string& topSelector, const std::string& childSelector) {
  HWND top = nullptr;
  HWND child = RequireChild(topSelector, childSelector, top);
  if (child == nullptr) return 2;
  Out("clicking " + Describe(child, top));
  RECT r;
  GetClientRect(child, &r);
  const LPARAM centre = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  if (ClassOf(child) == "Button") {
    PostMessageA(child, BM_CLICK, 0, 0);
  } else {
    PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageA(child, WM_LBUTTONUP, 0, centre);
  }
  return 0;
}

int Point(const std::string& topSelector, const std::string& childSelector) {
  HWND top = FindTop(topSelector);
  if (top == nullptr) return 2;
  HWND target = childSelector.empty() ? top : FindChild(top, childSelector);
  if (target == nullptr) return 2;
  RECT r;
  GetWindowRect(target, &r);
  Out(Fmt("%ld %ld", (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  return 0;
}

// The icons of Wine's own tray window and the texts of their tooltips (a
// tooltip knows its text once it has been shown over its icon).
int Tray() {
  for (HWND top : TopLevelWindows()) {
    const std::string cls = ClassOf(top);
    if (cls != "__winex11_standalone_tray") continue;
    Out("tray\t" + Describe(top, nullptr));
    std::vector<HWND> icons;
    Descendants(top, icons);
    for (HWND icon : icons) {
      RECT r;
      GetWindowRect(icon, &r);
      Out(Fmt("icon\t%ld %ld\tvisible=%d", (r.left + r.right) / 2, (r.top + r.bottom) / 2,
              IsWindowVisible(icon) ? 1 : 0));
    }
    // The tooltips are owned by the tray window, one per icon.
    for (HWND tip : TopLevelWindows())
      if (ClassOf(tip) == "tooltips_class32" && GetWindow(tip, GW_OWNER) == top &&
          (GetWindowLongA(tip, GWL_STYLE) & TTS_BALLOON) == 0)
        Out(Fmt("tip\tshown=%d\ttext=", IsWindowVisible(tip) ? 1 : 0) + Escape(TextOf(tip)));
  }
  // A balloon from an icon is a tooltip of the balloon style, whoever owns it.
  for (HWND tip : TopLevelWindows())
    if (ClassOf(tip) == "tooltips_class32" && (GetWindowLongA(tip, GWL_STYLE) & TTS_BALLOON) != 0)
      Out(Fmt("balloon\tshown=%d\ttext=", IsWindowVisible(tip) ? 1 : 0) + Escape(TextOf(tip)));
  return 0;
}

int Menus() {
  for (HWND hwnd : TopLevelWindows())
    if (ClassOf(hwnd) == "#32768" && IsWindowVisible(hwnd)) Out(Describe(hwnd, nullptr));
  return 0;
}

// The width Windows gives a pop-up menu of these items, measured on one of
// our own: the program's menu text cannot be read from outside.
HWND gMeasured = nullptr;
// Measures our own pop-up menu once it shows, then closes it.
void CALLBACK MeasureMenu(HWND, UINT, UINT_PTR, DWORD) {
  for (HWND hwnd : TopLevelWindows()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && ClassOf(hwnd) == "#32768" && IsWindowVisible(hwnd)) gMeasured = hwnd;
  }
  if (gMeasured != nullptr) {
    RECT r;
    GetWindowRect(gMeasured, &r);
    Out(Fmt("%ld %ld", r.right - r.left, r.bottom - r.top));
  }
  EndMenu();
}

int MenuWidth(const std::vector<std::string>& items) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "LinkhoraProbeOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < items.size(); ++i) AppendMenuA(menu, MF_STRING, i + 1, items[i].c_str());
  SetTimer(owner, 1, 500, MeasureMenu);
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 300, 300, 0, owner, nullptr);
  DestroyMenu(menu);
  DestroyWindow(owner);
  return gMeasured != nullptr ? 0 : 1;
}

// Holds the file open with no sharing, so nobody else can write or replace it.
int Lock(const std::string& file, double seconds, const char* stopFile) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Out(Fmt("cannot lock %s: error %lu", Escape(file).c_str(), GetLastError()));
    return 1;
  }
  Out("locked " + Escape(file));
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  while (static_cast<LONG>(GetTickCount() - until) < 0) {
    if (stopFile != nullptr && GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  CloseHandle(h);
  Out("released " + Escape(file));
  return 0;
}

int Locale() {
  auto get = [](LCTYPE type) {
    char buffer[16] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return Escape(buffer);
  };
  Out("date=" + get(LOCALE_SDATE));
  Out("time=" + get(LOCALE_STIME));
  Out("thousand=" + get(LOCALE_STHOUSAND));
  Out("decimal=" + get(LOCALE_SDECIMAL));
  Out("list=" + get(LOCALE_SLIST));
  return 0;
}

int CloseWindow(const std::string& selector) {
  HWND hwnd = FindTop(selector);
  if (hwnd == nullptr) return 2;
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return 0;
}

// A report list view of another process: its rows, cells joined by "|",
// and the selected row. The cell texts come back through memory in the
// list's own process, in an LVITEMA laid out the way that process reads it:
// a 64-bit probe looking at the shipped 32-bit program writes the 32-bit
// layout (4-byte pointers), or the list reads a wrong text pointer.
class TRemoteList {
 public:
  explicit TRemoteList(HWND list) : list_(list), process_(list) {
    if (process_.Ok()) remote_ = VirtualAllocEx(process_.Handle(), nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteList() {
    if (remote_ != nullptr) VirtualFreeEx(process_.Handle(), remote_, 0, MEM_RELEASE);
  }
  bool Ok() const { return remote_ != nullptr; }
  std::string Cell(int row, int column) {
    char* text = static_cast<char*>(remote_) + 1024;
    TItem item{};
    item.iSubItem = column;
    item.cchTextMax = 1024;
    Put(item, text);
    SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote_));
    char got[1025] = {};
    process_.Read(reinterpret_cast<UINT_PTR>(text), got, 1024);
    return got;
  }
  // A column's header text, as LVM_GETCOLUMNA gives it.
  std::string Caption(int column) {
    char* text = static_cast<char*>(remote_) + 1024;
    void* at = reinterpret_cast<void*>(process_.Real(reinterpret_cast<UINT_PTR>(remote_)));
    if (process_.Narrow()) {
      // LVCOLUMNA of a 32-bit process, up to cchTextMax.
      struct {
        UINT mask;
        int fmt, cx;
        DWORD pszText;
        int cchTextMax;
      } narrow{LVCF_TEXT, 0, 0, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(text)), 1024};
      WriteProcessMemory(process_.Handle(), at, &narrow, sizeof narrow, nullptr);
    } else {
      LVCOLUMNA wide{};
      wide.mask = LVCF_TEXT;
      wide.pszText = text;
      wide.cchTextMax = 1024;
      WriteProcessMemory(process_.Handle(), at, &wide, sizeof wide, nullptr);
    }
    if (!SendMessageA(list_, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(remote_))) return {};
    char got[1025] = {};
    process_.Read(reinterpret_cast<UINT_PTR>(text), got, 1024);
    return got;
  }
  // The width of a text in the list's font.
  int TextWidth(const std::string& text) {
    const std::string cut = text.substr(0, 1023);
    void* at = reinterpret_cast<void*>(process_.Real(reinterpret_cast<UINT_PTR>(remote_)));
    WriteProcessMemory(process_.Handle(), at, cut.c_str(), cut.size() + 1, nullptr);
    return static_cast<int>(SendMessageA(list_, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(remote_)));
  }
  void Select(int row) {
    TItem item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    Put(item, nullptr);
    SendMessageA(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote_));
  }

 private:
  // The fields used here; the rest stay zero in either layout.
  struct TItem {
    UINT state = 0, stateMask = 0;
    int iSubItem = 0, cchTextMax = 0;
  };
  // LVITEMA of a 32-bit process, up to iIndent.
  struct TItem32 {
    UINT mask;
    int iItem, iSubItem;
    UINT state, stateMask;
    DWORD pszText;
    int cchTextMax, iImage;
    DWORD lParam;
    int iIndent;
  };
  static_assert(sizeof(TItem32) == 40, "the 32-bit LVITEMA up to iIndent");
  void Put(const TItem& item, char* text) {
    void* at = reinterpret_cast<void*>(process_.Real(reinterpret_cast<UINT_PTR>(remote_)));
    if (process_.Narrow()) {
      TItem32 narrow{};
      narrow.iSubItem = item.iSubItem;
      narrow.state = item.state;
      narrow.stateMask = item.stateMask;
      // Memory of a 32-bit process lies below 4 GB.
      narrow.pszText = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(text));
      narrow.cchTextMax = item.cchTextMax;
      WriteProcessMemory(process_.Handle(), at, &narrow, sizeof narrow, nullptr);
    } else {
      LVITEMA wide{};
      wide.iSubItem = item.iSubItem;
      wide.state = item.state;
      wide.stateMask = item.stateMask;
      wide.pszText = text;
      wide.cchTextMax = item.cchTextMax;
      WriteProcessMemory(process_.Handle(), at, &wide, sizeof wide, nullptr);
    }
  }

  HWND list_;
  TRemoteProcess process_;
  void* remote_ = nullptr;
};

HWND FindList(const std::string& topSelector, const std::string& childSelector) {
  HWND top = FindTop(topSelector);
  HWND list = top != nullptr ? FindChild(top, childSelector) : nullptr;
  return list != nullptr && ClassOf(list) == "SysListView32" ? list : nullptr;
}

// The program's report list, read from our side: its column count (`noHeader`
// where it has no header) and its row count handed to `read`.
template <class F>
int WithList(const std::string& topSelector, const std::string& childSelector, int noHeader, F&& read) {
  HWND list = FindList(topSelector, childSelector);
  TRemoteList remote(list);
  if (list == nullptr || !remote.Ok()) {
    Out("no list view " + Escape(childSelector));
    return 2;
  }
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  const int columns = header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : noHeader;
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  read(list, remote, columns, rows);
  return 0;
}

int Rows(const std::string& topSelector, const std::string& childSelector) {
  return WithList(topSelector, childSelector, 1, [](HWND list, TRemoteList& remote, int columns, int rows) {
    for (int r = 0; r < rows; ++r) {
      std::string line;
      for (int c = 0; c < columns; ++c) line += (c > 0 ? "|" : "") + remote.Cell(r, c);
      Out(Escape(line));
    }
    Out(Fmt("selected=%d", static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))));
  });
}

// A report list's columns: each one's caption, width, and the widths its
// header text and its widest cell take in the list's font.
int Columns(const std::string& topSelector, const std::string& childSelector) {
  return WithList(topSelector, childSelector, 0, [](HWND list, TRemoteList& remote, int columns, int rows) {
    for (int c = 0; c < columns; ++c) {
      const std::string caption = remote.Caption(c);
      int widest = 0;
      for (int r = 0; r < rows; ++r) widest = std::max(widest, remote.TextWidth(remote.Cell(r, c)));
      Out(Escape(caption) + Fmt("|%d|%d|%d", static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0)),
                                remote.TextWidth(caption), widest));
    }
  });
}

int SelectRow(const std::string& topSelector, const std::string& childSelector, int row) {
  HWND list = FindList(topSelector, childSelector);
  TRemoteList remote(list);
  if (list == nullptr || !remote.Ok()) {
    Out("no list view " + Escape(childSelector));
    return 2;
  }
  remote.Select(row);
  return 0;
}

// Stands in for another program: notes its command line in a file beside
// itself, then ends.
int Record(const char* self) {
  std::string path = self;
  const std::size_t slash = path.find_last_of("\\/");
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "started.txt";
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\r\n", GetCommandLineA());
    std::fclose(f);
  }
  return 0;
}

int Usage() {
  Out("usage: probe windows [all] | texts TOP | wait TOP SECONDS [visible] | gone TOP SECONDS |\n"
      "       box CAPTION SECONDS | dismiss CAPTION SECONDS | click TOP CHILD | point TOP [CHILD] |\n"
      "       tray | menus | menuwidth ITEM... | lock FILE SECONDS [STOPFILE] | locale | close TOP |\n"
      "       rows TOP CHILD | columns TOP CHILD | select TOP CHILD ROW | text TOP CHILD | names TOP |\n"
      "       idle TOP SECONDS\n"
      "TOP: a title or class:NAME[/TITLE]; CHILD: a text, name:NAME or @x,y in TOP's client area;\n"
      "\\xHH escapes");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A copy named after another program only records how it was started.
  std::string self = argv[0];
  for (char& c : self) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (self.find("probe") == std::string::npos) return Record(argv[0]);

  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.push_back(Unescape(argv[i]));
  const char* a3 = argc > 3 ? argv[3] : nullptr;
  if (command == "windows") return Windows(!args.empty() && args[0] == "all");
  if (command == "texts" && args.size() == 1) return Texts(args[0]);
  if (command == "text" && args.size() == 2) return Text(args[0], args[1]);
  if (command == "names" && args.size() == 1) return Names(args[0]);
  if (command == "idle" && args.size() == 2) return Idle(args[0], Seconds(a3));
  if (command == "wait" && args.size() >= 2) return Wait(args[0], Seconds(a3), args.size() > 2);
  if (command == "gone" && args.size() == 2) return Gone(args[0], Seconds(a3));
  if (command == "box" && args.size() == 2) return Box(args[0], Seconds(a3), false);
  if (command == "dismiss" && args.size() == 2) return Box(args[0], Seconds(a3), true);
  if (command == "click" && args.size() == 2) return Click(args[0], args[1]);
  if (command == "point" && !args.empty()) return Point(args[0], args.size() > 1 ? args[1] : "");
  if (command == "tray") return Tray();
  if (command == "menus") return Menus();
  if (command == "menuwidth" && !args.empty()) return MenuWidth(args);
  if (command == "lock" && args.size() >= 2) return Lock(args[0], Seconds(a3), argc > 4 ? argv[4] : nullptr);
  if (command == "locale") return Locale();
  if (command == "close" && args.size() == 1) return CloseWindow(args[0]);
  if (command == "rows" && args.size() == 2) return Rows(args[0], args[1]);
  if (command == "columns" && args.size() == 2) return Columns(args[0], args[1]);
  if (command == "select" && args.size() == 3) return SelectRow(args[0], args[1], std::atoi(args[2].c_str()));
  return Usage();
}
