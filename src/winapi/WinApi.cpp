#include "winapi/WinApi.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include "winapi/win32/Win32Api.h"
#endif

namespace winapi {
namespace {

IModuleApi* g_modules = nullptr;
IRegistryApi* g_registry = nullptr;
ISystemApi* g_system = nullptr;
IFileApi* g_files = nullptr;

// Only reached where there is no real service to fall back on: a test that
// forgot to install its fake should hear so, not crash on a null seam.
template <class Api>
Api& Installed(Api* api, const char* what) {
  if (api == nullptr) {
    throw std::logic_error(std::string("winapi::") + what + "() used before a seam was installed (call winapi::Set" +
                           what + " first)");
  }
  return *api;
}

}  // namespace

// On Windows an unset seam falls back to the real service, one seam at a time,
// so a test that installed only some fakes keeps them.
IModuleApi& Modules() {
#ifdef _WIN32
  if (g_modules == nullptr) g_modules = &win32::ModuleApi();
#endif
  return Installed(g_modules, "Modules");
}

IRegistryApi& Registry() {
#ifdef _WIN32
  if (g_registry == nullptr) g_registry = &win32::RegistryApi();
#endif
  return Installed(g_registry, "Registry");
}

ISystemApi& System() {
#ifdef _WIN32
  if (g_system == nullptr) g_system = &win32::SystemApi();
#endif
  return Installed(g_system, "System");
}

IFileApi& Files() {
#ifdef _WIN32
  if (g_files == nullptr) g_files = &win32::FileApi();
#endif
  return Installed(g_files, "Files");
}

void SetModules(IModuleApi* api) { g_modules = api; }
void SetRegistry(IRegistryApi* api) { g_registry = api; }
void SetSystem(ISystemApi* api) { g_system = api; }
void SetFiles(IFileApi* api) { g_files = api; }

void UseWin32Apis() {
#ifdef _WIN32
  g_modules = &win32::ModuleApi();
  g_registry = &win32::RegistryApi();
  g_system = &win32::SystemApi();
  g_files = &win32::FileApi();
#else
  throw std::logic_error("winapi::UseWin32Apis() called in a build without Windows");
#endif
}

std::vector<std::string> IFileApi::FindFiles(const std::string&) { return {}; }
long IFileApi::Truncate(HFile, std::uint64_t) { return kErrorNotSupported; }
long IFileApi::LockRange(HFile, std::uint64_t, std::uint64_t) { return kErrorNotSupported; }
long IFileApi::UnlockRange(HFile, std::uint64_t, std::uint64_t) { return kErrorNotSupported; }

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace winapi
