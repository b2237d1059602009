#include "support/fakes/FakeSystem.h"

#include <cstring>

#include "support/fakes/FakeModules.h"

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

namespace {
// A buffer too small gets nothing; the answer is the size needed, zero included.
std::uint32_t CopyOut(const std::string& text, char* buffer, std::uint32_t size) {
  const auto length = static_cast<std::uint32_t>(text.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, text.c_str(), length + 1);
  return length;
}
}  // namespace

std::uint32_t FakeSystem::GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
  return CopyOut(windowsDirectory_, buffer, size);
}

std::uint32_t FakeSystem::GetSystemDirectoryA(char* buffer, std::uint32_t size) {
  return CopyOut(systemDirectory_, buffer, size);
}

std::uint32_t FakeSystem::GetSystemWow64DirectoryA(char* buffer, std::uint32_t size) {
  return systemWow64Directory_.empty() ? 0 : CopyOut(systemWow64Directory_, buffer, size);
}

std::uint32_t FakeSystem::GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  if (withoutLongPaths_ || path == nullptr) return 0;
  const auto found = longPaths_.find(path);
  return CopyOut(found != longPaths_.end() ? found->second : std::string(path), buffer, size);
}

std::uint32_t FakeSystem::GetCurrentDirectoryA(std::uint32_t size, char* buffer) {
  return CopyOut(currentDirectory_, buffer, size);
}

bool FakeSystem::SetCurrentDirectoryA(const char* path) {
  directoryChanges_.push_back(path != nullptr ? path : "");
  if (refuseDirectoryChange_ || path == nullptr || *path == '\0') return false;
  currentDirectory_ = path;
  return true;
}

}  // namespace winapi::fakes

namespace winapi::fakes {

std::uint32_t FakeSystem::FormatMessageA(std::uint32_t code, char* buffer, std::uint32_t size) {
  const char* text = nullptr;
  switch (code) {
    case kErrorFileNotFound: text = "The system cannot find the file specified.\r\n"; break;
    case kErrorAccessDenied: text = "Access is denied.\r\n"; break;
    case kErrorSharingViolation:
      text = "The process cannot access the file because it is being used by another process.\r\n";
      break;
    case kErrorHandleDiskFull: text = "The disk is full.\r\n"; break;
    case kErrorDiskFull: text = "There is not enough space on the disk.\r\n"; break;
    default: return 0;
  }
  const auto length = static_cast<std::uint32_t>(std::strlen(text));
  if (buffer == nullptr || size <= length) return 0;
  std::memcpy(buffer, text, length + 1);
  return length;
}

// Mutexes made here are held for the rest of the test, as a process holds
// its mutex until it ends.
long FakeSystem::CreateMutexA(const std::string& name) {
  mutexRequests_.push_back(name);
  if (mutexes_.count(name) != 0) return kErrorAlreadyExists;
  if (createMutexResult_ != kErrorSuccess) return createMutexResult_;
  mutexes_.insert(name);
  return kErrorSuccess;
}

// Windows refuses a number that is not "-digits.digits"; so does this.
std::uint32_t FakeSystem::GetCurrencyFormatA(const char* number, char* buffer, std::uint32_t size) {
  if (number == nullptr || buffer == nullptr) return 0;
  std::string text(number);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  const auto point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.find_first_not_of("0123456789") != std::string::npos || fraction.size() > 2)
    return 0;
  // The digits as one number, rounded to the settings' decimals.
  fraction.resize(2, '0');
  unsigned long long hundredths = std::stoull(whole) * 100 + std::stoull(fraction);
  const int digits = currency_.Digits;
  unsigned long long scaled = hundredths;
  unsigned long long unit = 1;
  for (int d = digits; d < 2; ++d) unit *= 10;
  if (unit > 1) scaled = (hundredths + unit / 2) / unit * unit;
  const unsigned long long integral = scaled / 100;
  std::string decimals = std::to_string(100 + scaled % 100).substr(1);
  decimals.resize(static_cast<std::size_t>(digits), '0');
  const std::string plain = std::to_string(integral);
  std::string grouped;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i != 0 && (plain.size() - i) % 3 == 0) grouped += currency_.Thousands;
    grouped += plain[i];
  }
  std::string amount = grouped + (digits > 0 ? currency_.Mark + decimals : "");
  const std::string space = currency_.Space && !currency_.Symbol.empty() ? " " : "";
  amount = currency_.SymbolAfter ? amount + space + currency_.Symbol : currency_.Symbol + space + amount;
  const std::string out = (negative ? "-" : "") + amount;
  if (out.size() + 1 > size) return 0;
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<std::uint32_t>(out.size() + 1);
}

}  // namespace winapi::fakes

namespace winapi::fakes {

void FakeSystem::Sleep(std::uint32_t milliseconds) {
  ticks_ += milliseconds;
  slept_ += milliseconds;
  if (onSleep_) onSleep_();
}

}  // namespace winapi::fakes
