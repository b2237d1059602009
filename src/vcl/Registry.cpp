/*
 * Keeps at most one registry key open and reads, writes and deletes values in it through the
 * Registry() seam. OpenKey has to succeed first: the value methods pass currentKey_ on as it
 * stands, and it is 0 until then. A failed write raises ERegistryException, while opening,
 * probing, deleting and reading a DWORD report failure as false.
 */
#include "vcl/Registry.h"

#include <vector>

using namespace winapi;

TRegistry::TRegistry(std::uint32_t access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  // The handle goes into a local first, so a failed open leaves the previous key open and current.
  HKey opened = 0;
  const long rc = canCreate ? Registry().RegCreateKeyExA(RootKey, key.c_str(), access_, &opened, nullptr)
                            : Registry().RegOpenKeyExA(RootKey, key.c_str(), 0, access_, &opened);
  if (rc != kErrorSuccess) return false;
  CloseKey();
  currentKey_ = opened;
  return true;
}

void TRegistry::CloseKey() {
  if (currentKey_ != 0) Registry().RegCloseKey(currentKey_);
  // Zeroed so that the destructor does not close the same handle again after an explicit CloseKey.
  currentKey_ = 0;
}

bool TRegistry::ValueExists(const std::string& name) {
  std::uint32_t type = 0, size = 0;
  return Registry().RegQueryValueExA(currentKey_, name.c_str(), &type, nullptr, &size) == kErrorSuccess;
}

std::string TRegistry::ReadString(const std::string& name) {
  // The first query passes no buffer and only learns the size; the second fetches the bytes. A
  // value deleted or grown in between fails the second query and raises.
  std::uint32_t type = 0, size = 0;
  if (Registry().RegQueryValueExA(currentKey_, name.c_str(), &type, nullptr, &size) != kErrorSuccess ||
      size == 0)
    return "";
  std::vector<std::uint8_t> data(size);
  if (Registry().RegQueryValueExA(currentKey_, name.c_str(), &type, data.data(), &size) != kErrorSuccess)
    throw ERegistryException("Failed to get data for '" + name + "'");
  if (type != kRegSz && type != kRegExpandSz)
    throw ERegistryException("Invalid data type for '" + name + "'");
  std::string text(reinterpret_cast<const char*>(data.data()), size < data.size() ? size : data.size());
  // The stored bytes may or may not end in a zero: "abc" kept as 4 bytes and as 3 both give "abc".
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.c_str());
  const auto size = static_cast<std::uint32_t>(value.size() + 1);  // with its terminating zero
  if (Registry().RegSetValueExA(currentKey_, name.c_str(), kRegSz, bytes, size) != kErrorSuccess)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

bool TRegistry::ReadDword(const std::string& name, std::uint32_t& value) {
  std::uint32_t type = 0, size = 4;
  std::uint8_t data[4] = {};
  if (Registry().RegQueryValueExA(currentKey_, name.c_str(), &type, data, &size) != kErrorSuccess ||
      type != kRegDword || size != 4)
    return false;
  // Little-endian, as the registry keeps a DWORD.
  value = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
          static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  return true;
}

void TRegistry::WriteDword(const std::string& name, std::uint32_t value) {
  // Low byte first, matching ReadDword: 0x12345678 is stored as 78 56 34 12.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  if (Registry().RegSetValueExA(currentKey_, name.c_str(), kRegDword, bytes, 4) != kErrorSuccess)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

bool TRegistry::DeleteValue(const std::string& name) {
  return Registry().RegDeleteValueA(currentKey_, name.c_str()) == kErrorSuccess;
}
