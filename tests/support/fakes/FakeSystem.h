// Platform id, the program's file name, WinExec and the Windows folder, all
// settable; WinExec records what it was asked to start.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "winapi/WinApi.h"

namespace winapi::fakes {

class FakeSystem final : public ISystemApi {
 public:
  struct Launch {
    std::string cmdLine;
    int show;
    friend bool operator==(const Launch&, const Launch&) = default;
  };

  void SetPlatformId(std::uint32_t id) { platformId_ = id; }
  // The path GetModuleFileNameA reports for the program's own module.
  void SetModuleFileName(std::string path) { moduleFileName_ = std::move(path); }
  // What WinExec returns; 31 or less is a failure.
  void SetWinExecResult(std::uint32_t result) { winExecResult_ = result; }
  void SetWindowsDirectory(std::string path) { windowsDirectory_ = std::move(path); }
  void SetSystemDirectory(std::string path) { systemDirectory_ = std::move(path); }
  // Empty: a system with no 32-bit system folder of its own.
  void SetSystemWow64Directory(std::string path) { systemWow64Directory_ = std::move(path); }
  // GetLongPathNameA answers `longPath` for `path` (compared as given);
  // other paths are returned unchanged, or fail when WithoutLongPaths.
  void SetLongPath(const std::string& path, std::string longPath) { longPaths_[path] = std::move(longPath); }
  void WithoutLongPaths(bool without) { withoutLongPaths_ = without; }
  void SetCurrentDirectory(std::string path) { currentDirectory_ = std::move(path); }
  const std::string& CurrentDirectory() const { return currentDirectory_; }
  // SetCurrentDirectoryA fails (a folder that is gone or may not be entered).
  void RefuseDirectoryChange(bool refuse) { refuseDirectoryChange_ = refuse; }
  // The paths SetCurrentDirectoryA was asked for, in order.
  const std::vector<std::string>& DirectoryChanges() const { return directoryChanges_; }
  void SetVersionResource(std::string bytes) { versionResource_ = std::move(bytes); }

  // Mutexes that another process holds (CreateMutexA finds them there).
  void HoldMutex(const std::string& name) { mutexes_.insert(name); }
  // Every name CreateMutexA was asked for, in order.
  const std::vector<std::string>& MutexRequests() const { return mutexRequests_; }
  // What CreateMutexA answers when the name is free (0: made).
  void SetCreateMutexResult(long result) { createMutexResult_ = result; }

  // The tick count, which the test moves (and wraps) as it likes; Sleep
  // moves it by the time slept, then calls the hook (another process's
  // turn while this one sleeps).
  void SetTickCount(std::uint32_t ticks) { ticks_ = ticks; }
  void OnSleep(std::function<void()> hook) { onSleep_ = std::move(hook); }
  std::uint32_t SleptMilliseconds() const { return slept_; }

  const std::vector<Launch>& Launches() const { return launches_; }
  void ClearLaunches() { launches_.clear(); }

  std::uint32_t PlatformId() override { return platformId_; }
  std::uint32_t GetModuleFileNameA(HModule module, char* buffer, std::uint32_t size) override;
  std::uint32_t WinExec(const char* cmdLine, int show) override;
  std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override;
  std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override;
  std::uint32_t GetSystemWow64DirectoryA(char* buffer, std::uint32_t size) override;
  std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) override;
  std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer) override;
  bool SetCurrentDirectoryA(const char* path) override;
  std::string VersionResource() override { return versionResource_; }
  // Fixed texts for a few codes, ended by CR LF as Windows ends them; none
  // for the others.
  std::uint32_t FormatMessageA(std::uint32_t code, char* buffer, std::uint32_t size) override;
  long CreateMutexA(const std::string& name) override;
  std::uint32_t GetTickCount() override { return ticks_; }
  void Sleep(std::uint32_t milliseconds) override;
  // Money as the user's currency settings write it; Brazil's unless told
  // otherwise: "R$ 1.234,56", "-R$ 0,50".
  std::uint32_t GetCurrencyFormatA(const char* number, char* buffer, std::uint32_t size) override;

  // The user's currency settings (sCurrency, iCurrency, iCurrDigits,
  // sMonDecimalSep, sMonThousandSep): the number rounded half away from
  // zero to Digits, as Windows rounds it.
  struct Currency {
    std::string Symbol = "R$";
    bool SymbolAfter = false;
    bool Space = true;  // between the symbol and the digits
    int Digits = 2;
    std::string Mark = ",";
    std::string Thousands = ".";
  };
  void SetCurrency(Currency currency) { currency_ = std::move(currency); }

 private:
  std::uint32_t ticks_ = 1000000;
  std::uint32_t slept_ = 0;
  std::function<void()> onSleep_;
  std::uint32_t platformId_ = kVerPlatformWin32Nt;
  std::string moduleFileName_ = "C:\\Program Files\\Linkhora\\linkhora.exe";
  std::uint32_t winExecResult_ = 33;
  std::string windowsDirectory_ = "C:\\WINDOWS";
  std::string systemDirectory_ = "C:\\WINDOWS\\system32";
  std::string systemWow64Directory_;
  std::map<std::string, std::string> longPaths_;
  bool withoutLongPaths_ = false;
  std::string currentDirectory_ = "C:\\Program Files\\Linkhora";
  bool refuseDirectoryChange_ = false;
  std::vector<std::string> directoryChanges_;
  std::string versionResource_;
  std::vector<Launch> launches_;
  std::set<std::string> mutexes_;
  std::vector<std::string> mutexRequests_;
  long createMutexResult_ = kErrorSuccess;
  Currency currency_;
};

}  // namespace winapi::fakes
