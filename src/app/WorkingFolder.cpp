#include "app/WorkingFolder.h"

#include <cstdint>

#include "vcl/Backend.h"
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

// ---------------------------------------------------------------- one copy per folder


std::string InstanceName(const std::string& folder) {
  std::string path;
  for (const char c : folder) {
    auto u = static_cast<unsigned char>(c);
    // Windows-1252 letters in upper case, as the file system compares names.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) u = static_cast<unsigned char>(u - 32);
    path += u == '\\' ? '/' : static_cast<char>(u);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Names are limited in length: a long path goes by its hash.
  if (path.size() > 200) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    path = Format("#%016llx", static_cast<unsigned long long>(hash));
  }
  return "Linkhora:" + path;
}

bool ClaimFolder(const std::string& folder) {
  // The same folder reached by its short (8.3) name is named by its long one.
  std::string longPath(1024, '\0');
  const std::uint32_t n =
      winapi::System().GetLongPathNameA(folder.c_str(), longPath.data(), static_cast<std::uint32_t>(longPath.size()));
  longPath.resize(n > 0 && n < longPath.size() ? n : 0);
  const std::string name = InstanceName(longPath.empty() ? folder : longPath);
  const long rc = winapi::System().CreateMutexA(name);
  // Access denied: another user's copy made it. Any other failure lets this copy run.
  if (rc == winapi::kErrorAlreadyExists || rc == winapi::kErrorAccessDenied) {
    Backend().PostShowRequest(name);
    return false;
  }
  Backend().ListenForShowRequests(name);
  return true;
}
