// A registry in memory: a tree of keys under each predefined root, typed
// values, handles, and the answers Windows gives (2 for a missing key or
// value, 234 and the size needed for a small buffer, 259 past the last
// subkey, 5 for a handle opened without the right, 6 for an unknown handle).
// HKEY_PERFORMANCE_DATA is answered by a source the test provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winapi/WinApi.h"

namespace winapi::fakes {

enum class RegOp { Open, Create, QueryInfo, EnumKey, QueryValue, SetValue, DeleteValue, Close, Any };

struct RegCall {
  RegOp op;
  HKey root;              // the predefined root the key lies under; 0 for an unknown handle
  std::string path;       // the key's path under the root, as the caller spelt it ("" = the root)
  std::string value;      // QueryValue, SetValue, DeleteValue: the value name
  std::uint32_t access;   // Open, Create: the access mask asked for
  std::uint32_t capacity; // QueryValue: *cbData on entry (0 without it); EnumKey: *nameLen on entry;
                          // SetValue: cbData
  std::uint32_t index;    // EnumKey: the subkey index
  bool withData;          // QueryValue: a data buffer was passed
  long result;
};

std::ostream& operator<<(std::ostream& out, RegOp op);
std::ostream& operator<<(std::ostream& out, const RegCall& call);
// "HKLM", "HKDD", ... for the predefined roots.
std::string RootName(HKey root);

struct RegValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
  friend bool operator==(const RegValue&, const RegValue&) = default;
};

// The answer to a query of HKEY_PERFORMANCE_DATA. When error is 0, data is
// copied to the caller's buffer; size always goes to *cbData.
struct PerfAnswer {
  long error = kErrorSuccess;
  std::vector<std::uint8_t> data;
  std::uint32_t size = 0;
};
// Called with the value name and the caller's capacity (0 without a buffer).
using PerfSource = std::function<PerfAnswer(const std::string& valueName, std::uint32_t capacity)>;

// The answer Wine gives with a fixed block: 234 and a size of 0 while the
// capacity is too small, else the block.
PerfAnswer AnswerWithin(const std::vector<std::uint8_t>& block, std::uint32_t capacity);

class FakeRegistry final : public IRegistryApi {
 public:
  FakeRegistry();
  ~FakeRegistry() override;

  // ---- the registry as the test sets it up and reads it back
  void CreateKey(HKey root, const std::string& path);  // with the keys above it
  bool KeyExists(HKey root, const std::string& path) const;
  std::vector<std::string> SubKeyNames(HKey root, const std::string& path) const;  // enumeration order
  void SetValue(HKey root, const std::string& path, const std::string& name, std::uint32_t type,
                std::vector<std::uint8_t> data);
  void SetString(HKey root, const std::string& path, const std::string& name, const std::string& text);  // REG_SZ, with its zero
  void SetDword(HKey root, const std::string& path, const std::string& name, std::uint32_t number);
  void RemoveValue(HKey root, const std::string& path, const std::string& name);
  std::optional<RegValue> Value(HKey root, const std::string& path, const std::string& name) const;
  // The data up to its first zero byte.
  std::optional<std::string> StringValue(HKey root, const std::string& path, const std::string& name) const;

  // ---- faults
  // Opening or creating the key (or, with subtree, any key beneath it too)
  // with an access mask that shares a key right (low 16 bits) with denied
  // answers 5; so does creating a key below it when denied holds
  // KEY_CREATE_SUB_KEY. Denying KEY_WRITE refuses KEY_WRITE and
  // KEY_ALL_ACCESS and leaves KEY_READ alone.
  void DenyAccess(HKey root, const std::string& path, std::uint32_t denied, bool subtree = false);
  // Every RegSetValueExA (of that value name; "" for any) answers code.
  void FailSetValue(long code, const std::string& valueName = "");
  // Every value may be set again.
  void ClearSetFailures() { setFailures_.clear(); }
  // The next count calls of op (or of any operation) answer code and do nothing.
  void FailNext(RegOp op, long code, int count = 1);

  // ---- what the system does behind the registry
  // Answers queries of HKEY_PERFORMANCE_DATA; null restores the default,
  // which answers as Wine does: a bare 96-byte block, 234 below that.
  void SetPerfSource(PerfSource source);
  // Runs at each RegQueryValueExA on a handle that may read, before the
  // value is looked up, so a test can play Windows 9x, where reading a
  // value under PerfStats\StartStat starts that statistic.
  using QueryHook = std::function<void(HKey root, const std::string& path, const std::string& valueName)>;
  void OnQueryValue(QueryHook hook) { queryHook_ = std::move(hook); }

  std::size_t OpenHandles() const { return handles_.size(); }
  std::vector<std::string> OpenKeyPaths() const;  // "HKLM\\path" of each open handle
  const std::vector<RegCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // ---- IRegistryApi
  long RegOpenKeyExA(HKey root, const char* subKey, std::uint32_t options, std::uint32_t samDesired,
                     HKey* result) override;
  long RegCreateKeyExA(HKey root, const char* subKey, std::uint32_t samDesired, HKey* result,
                       std::uint32_t* disposition) override;
  long RegQueryInfoKeyA(HKey key, std::uint32_t* subKeys) override;
  long RegEnumKeyExA(HKey key, std::uint32_t index, char* name, std::uint32_t* nameLen) override;
  long RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                        std::uint32_t* cbData) override;
  long RegSetValueExA(HKey key, const char* valueName, std::uint32_t type, const std::uint8_t* data,
                      std::uint32_t cbData) override;
  long RegDeleteValueA(HKey key, const char* valueName) override;
  long RegCloseKey(HKey key) override;

 private:
  struct NamedValue {
    std::string name;
    RegValue value;
  };
  struct Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> subkeys;  // by folded name, the order RegEnumKeyEx gives
    std::map<std::string, NamedValue> values;              // by folded name
  };
  struct Handle {
    HKey root;
    std::string path;
    Key* key;
    std::uint32_t access;
  };
  struct Denial {
    HKey root;
    std::string path;  // folded
    std::uint32_t denied;
    bool subtree;
  };
  struct SetFailure {
    long code;
    std::string value;  // folded; "" for any
  };
  struct Fault {
    RegOp op;
    long code;
    int count;
  };

  Key* RootKey(HKey root) const;
  Key* Find(HKey root, const std::string& path) const;
  Key& Make(HKey root, const std::string& path);
  std::optional<Handle> HandleOf(HKey key) const;  // predefined roots included
  bool Denied(HKey root, const std::string& path, std::uint32_t access) const;
  long TakeFault(RegOp op);
  long Record(RegCall call);
  long OpenOrCreate(RegOp op, HKey root, const char* subKey, std::uint32_t sam, HKey* result,
                    std::uint32_t* disposition, RegCall& call);
  long QueryPerfData(const char* valueName, std::uint32_t* type, std::uint8_t* data, std::uint32_t* cbData);

  std::map<HKey, std::unique_ptr<Key>> roots_;
  std::map<HKey, Handle> handles_;
  HKey nextHandle_ = 0x100;
  std::vector<Denial> denials_;
  std::vector<SetFailure> setFailures_;
  std::vector<Fault> faults_;
  PerfSource perfSource_;
  QueryHook queryHook_;
  std::vector<RegCall> calls_;
};

}  // namespace winapi::fakes
