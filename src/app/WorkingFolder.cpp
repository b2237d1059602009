#include "app/WorkingFolder.h"

#include <cstdint>

#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"

namespace {
constexpr std::uint32_t kPathCapacity = 261;

// One of the system's folder queries; empty when it fails or does not fit.
template <class Query>
std::string AskFolder(Query query) {
  char buffer[kPathCapacity] = {};
  const std::uint32_t n = query(buffer, kPathCapacity);
  if (n == 0 || n >= kPathCapacity) return "";
  return std::string(buffer, n);
}

std::string Normal(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // "C:\" keeps its backslash: it names the root, not the drive's current folder.
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}
}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return AnsiCompareText(Normal(a), Normal(b)) == 0;
}

std::string ChooseWorkingFolder() {
  winapi::ISystemApi& system = winapi::System();
  const std::string current =
      AskFolder([&](char* b, std::uint32_t n) { return system.GetCurrentDirectoryA(n, b); });
  const std::string windows = AskFolder([&](char* b, std::uint32_t n) { return system.GetWindowsDirectoryA(b, n); });
  const std::string systemDir = AskFolder([&](char* b, std::uint32_t n) { return system.GetSystemDirectoryA(b, n); });
  // 64-bit Windows keeps its 32-bit programs in a system folder of their own.
  const std::string wow64 = AskFolder([&](char* b, std::uint32_t n) { return system.GetSystemWow64DirectoryA(b, n); });
  if (!SameFolder(current, windows) && !SameFolder(current, systemDir) && !SameFolder(current, wow64)) return current;

  const std::string exe = AskFolder([&](char* b, std::uint32_t n) { return system.GetModuleFileNameA(nullptr, b, n); });
  const auto slash = exe.find_last_of("\\/");
  if (slash == std::string::npos) return current;
  // "C:\linkhora.exe" lives in "C:\", not in "C:".
  std::string folder = exe.substr(0, slash == 2 && exe[1] == ':' ? 3 : slash);
  if (!system.SetCurrentDirectoryA(folder.c_str())) return current;
  return folder;
}
