// A registry key object over the registry seam.
#pragma once

#include <string>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

class TRegistry : public TObject {
 public:
  explicit TRegistry(std::uint32_t access = winapi::kKeyAllAccess);
  ~TRegistry() override;  // closes the key

  winapi::HKey RootKey = winapi::kHkeyCurrentUser;
  winapi::HKey CurrentKey() const { return currentKey_; }

  // Opens a key relative to RootKey, creating it when canCreate; the previous
  // key is closed first.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();

  bool ValueExists(const std::string& name);
  // A missing value (or no open key) reads as empty text; a value of another
  // type raises ERegistryException "Invalid data type for '<name>'".
  std::string ReadString(const std::string& name);
  // Raises ERegistryException "Failed to set data for '<name>'".
  void WriteString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  // A DWORD value; false, `value` untouched, for a missing value or one of
  // another type or size.
  bool ReadDword(const std::string& name, std::uint32_t& value);
  // Raises ERegistryException "Failed to set data for '<name>'".
  void WriteDword(const std::string& name, std::uint32_t value);

 private:
  std::uint32_t access_;
  winapi::HKey currentKey_ = 0;
};
