#include "vcl/win32/Win32Platform.h"

#include "vcl/SysUtils.h"
#include "vcl/win32/Win32Backend.h"
#include "winapi/WinApi.h"

namespace {

class TWin32Clock final : public IClock {
 public:
  TDateTime Now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return EncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                          st.wMilliseconds);
  }
};

class TWin32RegionalSettings final : public IRegionalSettings {
 public:
  TFormatSettings Read() override {
    TFormatSettings s;
    s.DateSeparator = First(LOCALE_SDATE, s.DateSeparator);
    s.TimeSeparator = First(LOCALE_STIME, s.TimeSeparator);
    s.ThousandSeparator = First(LOCALE_STHOUSAND, s.ThousandSeparator);
    s.DecimalSeparator = First(LOCALE_SDECIMAL, s.DecimalSeparator);
    s.ListSeparator = First(LOCALE_SLIST, s.ListSeparator);
    return s;
  }

  int CompareText(const std::string& a, const std::string& b) override {
    const int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                                 static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    if (r == 0) return lstrcmpiA(a.c_str(), b.c_str());
    return r - CSTR_EQUAL;
  }

 private:
  // The first character of the setting; an empty one (no thousands
  // separator) gives '\0', a failed read the built-in default.
  static char First(LCTYPE type, char fallback) {
    char buffer[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) == 0) return fallback;
    return buffer[0];
  }
};

// Plain globals, not function statics: a guarded static would pull the
// POSIX thread library, and with it imports Windows 9x lacks, into the exe.
TWin32Clock clock;
TWin32RegionalSettings regional;
win32::TWin32Backend* backend = nullptr;

}  // namespace

void InstallWin32Platform(HINSTANCE instance) {
  if (backend != nullptr) return;
  InitCommonControls();
  winapi::UseWin32Apis();

  // Lives as long as the process: the windows go with it.
  backend = new win32::TWin32Backend(instance);
  SetBackend(backend);
  SetClock(&clock);
  SetRegionalSettings(&regional);
  LoadRegionalSettings();
}
