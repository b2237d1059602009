#include "winapi/fakes/FakeSystem.h"

#include <cstring>

#include "winapi/fakes/FakeModules.h"

namespace winapi::fakes {

// As Windows XP (and Wine) do: a buffer too small gets the first size
// characters and no terminating zero, and the answer is size.
std::uint32_t FakeSystem::GetModuleFileNameA(HModule module, char* buffer, std::uint32_t size) {
  if (module != nullptr && module != ProgramModule()) return 0;
  if (buffer == nullptr || size == 0) return 0;
  const auto length = static_cast<std::uint32_t>(moduleFileName_.size());
  if (length >= size) {
    std::memcpy(buffer, moduleFileName_.data(), size);
    return size;
  }
  std::memcpy(buffer, moduleFileName_.c_str(), length + 1);
  return length;
}

std::uint32_t FakeSystem::WinExec(const char* cmdLine, int show) {
  launches_.push_back({cmdLine ? cmdLine : "", show});
  return winExecResult_;
}

// A buffer too small gets nothing; the answer is the size needed, zero included.
std::uint32_t FakeSystem::GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
  const auto length = static_cast<std::uint32_t>(windowsDirectory_.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, windowsDirectory_.c_str(), length + 1);
  return length;
}

std::uint32_t FakeSystem::GetCurrentDirectoryA(std::uint32_t size, char* buffer) {
  const auto length = static_cast<std::uint32_t>(currentDirectory_.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, currentDirectory_.c_str(), length + 1);
  return length;
}

}  // namespace winapi::fakes
