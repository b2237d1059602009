#include "support/fakes/FakeRegistry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "support/fakes/FoldCase.h"
#include "support/fakes/PerfDataBuilder.h"

namespace winapi::fakes {
namespace {

constexpr std::uint32_t kCreatedNewKey = 1;
constexpr std::uint32_t kOpenedExistingKey = 2;
// Only the key-specific rights take part in a denial; READ_CONTROL is in
// KEY_READ and KEY_WRITE alike.
constexpr std::uint32_t kSpecificRights = 0xFFFF;

constexpr HKey kRoots[] = {kHkeyClassesRoot, kHkeyCurrentUser,     kHkeyLocalMachine, kHkeyUsers,
                           kHkeyPerformanceData, kHkeyCurrentConfig, kHkeyDynData};

// Windows accepts empty parts inside and at the end of a path.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinPath(const std::string& base, std::string_view sub) {
  if (base.empty()) return std::string(sub);
  if (sub.empty()) return base;
  return base + "\\" + std::string(sub);
}

std::string NormalPath(std::string_view path) {
  std::string normal;
  for (const std::string& part : SplitPath(path)) normal = JoinPath(normal, FoldCase(part));
  return normal;
}

const std::vector<std::uint8_t>& WineBareBlock() {
  static const std::vector<std::uint8_t> block = BarePerfBlock();
  return block;
}

}  // namespace

std::string RootName(HKey root) {
  switch (root) {
    case kHkeyClassesRoot: return "HKCR";
    case kHkeyCurrentUser: return "HKCU";
    case kHkeyLocalMachine: return "HKLM";
    case kHkeyUsers: return "HKU";
    case kHkeyPerformanceData: return "HKPD";
    case kHkeyCurrentConfig: return "HKCC";
    case kHkeyDynData: return "HKDD";
    default: return "?";
  }
}

std::ostream& operator<<(std::ostream& out, RegOp op) {
  switch (op) {
    case RegOp::Open: return out << "RegOpenKeyExA";
    case RegOp::Create: return out << "RegCreateKeyExA";
    case RegOp::QueryInfo: return out << "RegQueryInfoKeyA";
    case RegOp::EnumKey: return out << "RegEnumKeyExA";
    case RegOp::QueryValue: return out << "RegQueryValueExA";
    case RegOp::SetValue: return out << "RegSetValueExA";
    case RegOp::DeleteValue: return out << "RegDeleteValueA";
    case RegOp::Close: return out << "RegCloseKey";
    case RegOp::Any: return out << "any";
  }
  return out << "?";
}

std::ostream& operator<<(std::ostream& out, const RegCall& call) {
  out << call.op << "(" << JoinPath(RootName(call.root), call.path);
  switch (call.op) {
    case RegOp::Open:
    case RegOp::Create: out << ", access 0x" << std::hex << call.access << std::dec; break;
    case RegOp::EnumKey: out << ", index " << call.index << ", capacity " << call.capacity; break;
    case RegOp::QueryValue:
      out << ", \"" << call.value << "\"";
      if (call.withData) out << ", capacity " << call.capacity;
      break;
    case RegOp::SetValue: out << ", \"" << call.value << "\", " << call.capacity << " bytes"; break;
    case RegOp::DeleteValue: out << ", \"" << call.value << "\""; break;
    default: break;
  }
  return out << ") = " << call.result;
}

PerfAnswer AnswerWithin(const std::vector<std::uint8_t>& block, std::uint32_t capacity) {
  if (capacity < block.size()) return {kErrorMoreData, {}, 0};
  return {kErrorSuccess, block, static_cast<std::uint32_t>(block.size())};
}

FakeRegistry::FakeRegistry() {
  for (HKey root : kRoots) {
    roots_[root] = std::make_unique<Key>();
    roots_[root]->name = RootName(root);
  }
}

FakeRegistry::~FakeRegistry() = default;

// ---------------------------------------------------------------- test side

FakeRegistry::Key* FakeRegistry::RootKey(HKey root) const {
  const auto it = roots_.find(root);
  return it == roots_.end() ? nullptr : it->second.get();
}

FakeRegistry::Key* FakeRegistry::Find(HKey root, const std::string& path) const {
  Key* key = RootKey(root);
  for (const std::string& part : SplitPath(path)) {
    if (key == nullptr) break;
    const auto it = key->subkeys.find(FoldCase(part));
    key = it == key->subkeys.end() ? nullptr : it->second.get();
  }
  return key;
}

FakeRegistry::Key& FakeRegistry::Make(HKey root, const std::string& path) {
  Key* key = RootKey(root);
  if (key == nullptr) throw std::invalid_argument("FakeRegistry: not a predefined root");
  for (const std::string& part : SplitPath(path)) {
    auto& slot = key->subkeys[FoldCase(part)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = part;
    }
    key = slot.get();
  }
  return *key;
}

void FakeRegistry::CreateKey(HKey root, const std::string& path) { Make(root, path); }

bool FakeRegistry::KeyExists(HKey root, const std::string& path) const { return Find(root, path) != nullptr; }

std::vector<std::string> FakeRegistry::SubKeyNames(HKey root, const std::string& path) const {
  std::vector<std::string> names;
  if (const Key* key = Find(root, path)) {
    for (const auto& [folded, sub] : key->subkeys) names.push_back(sub->name);
  }
  return names;
}

void FakeRegistry::SetValue(HKey root, const std::string& path, const std::string& name, std::uint32_t type,
                            std::vector<std::uint8_t> data) {
  Make(root, path).values[FoldCase(name)] = NamedValue{name, RegValue{type, std::move(data)}};
}

void FakeRegistry::SetString(HKey root, const std::string& path, const std::string& name, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  SetValue(root, path, name, kRegSz, std::move(data));
}

void FakeRegistry::SetDword(HKey root, const std::string& path, const std::string& name, std::uint32_t number) {
  SetValue(root, path, name, kRegDword,
           {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
}

void FakeRegistry::RemoveValue(HKey root, const std::string& path, const std::string& name) {
  if (Key* key = Find(root, path)) key->values.erase(FoldCase(name));
}

std::optional<RegValue> FakeRegistry::Value(HKey root, const std::string& path, const std::string& name) const {
  const Key* key = Find(root, path);
  if (key == nullptr) return std::nullopt;
  const auto it = key->values.find(FoldCase(name));
  if (it == key->values.end()) return std::nullopt;
  return it->second.value;
}

std::optional<std::string> FakeRegistry::StringValue(HKey root, const std::string& path,
                                                     const std::string& name) const {
  const auto value = Value(root, path, name);
  if (!value) return std::nullopt;
  const auto zero = std::find(value->data.begin(), value->data.end(), 0);
  return std::string(value->data.begin(), zero);
}

void FakeRegistry::DenyAccess(HKey root, const std::string& path, std::uint32_t denied, bool subtree) {
  denials_.push_back({root, NormalPath(path), denied, subtree});
}

void FakeRegistry::FailSetValue(long code, const std::string& valueName) {
  setFailures_.push_back({code, FoldCase(valueName)});
}

void FakeRegistry::FailNext(RegOp op, long code, int count) { faults_.push_back({op, code, count}); }

void FakeRegistry::SetPerfSource(PerfSource source) { perfSource_ = std::move(source); }

std::vector<std::string> FakeRegistry::OpenKeyPaths() const {
  std::vector<std::string> paths;
  for (const auto& [handle, open] : handles_) paths.push_back(JoinPath(RootName(open.root), open.path));
  return paths;
}

// ---------------------------------------------------------------- helpers

std::optional<FakeRegistry::Handle> FakeRegistry::HandleOf(HKey key) const {
  if (IsPredefinedKey(key)) return Handle{key, "", RootKey(key), kKeyAllAccess};
  const auto it = handles_.find(key);
  if (it == handles_.end()) return std::nullopt;
  return it->second;
}

bool FakeRegistry::Denied(HKey root, const std::string& path, std::uint32_t access) const {
  const std::string normal = NormalPath(path);
  for (const Denial& rule : denials_) {
    if (rule.root != root || (access & rule.denied & kSpecificRights) == 0) continue;
    if (normal == rule.path) return true;
    if (rule.subtree && (rule.path.empty() || normal.starts_with(rule.path + "\\"))) return true;
  }
  return false;
}

long FakeRegistry::TakeFault(RegOp op) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->op == op || it->op == RegOp::Any) {
      const long code = it->code;
      if (--it->count <= 0) faults_.erase(it);
      return code;
    }
  }
  return kErrorSuccess;
}

long FakeRegistry::Record(RegCall call) {
  calls_.push_back(std::move(call));
  return calls_.back().result;
}

// ---------------------------------------------------------------- IRegistryApi

long FakeRegistry::OpenOrCreate(RegOp op, HKey root, const char* subKey, std::uint32_t sam, HKey* result,
                                std::uint32_t* disposition, RegCall& call) {
  const std::optional<Handle> base = HandleOf(root);
  if (base) {
    call.root = base->root;
    call.path = JoinPath(base->path, subKey ? subKey : "");
  }
  if (const long fault = TakeFault(op)) return fault;
  if (result == nullptr) return kErrorInvalidParameter;
  if (!base) return kErrorInvalidHandle;
  if (subKey && subKey[0] == '\\') return kErrorBadPathname;

  // Walk down as far as the keys exist.
  Key* key = base->key;
  std::string path = base->path;
  const std::vector<std::string> parts = SplitPath(subKey ? subKey : "");
  std::size_t found = 0;
  for (; found < parts.size(); ++found) {
    const auto it = key->subkeys.find(FoldCase(parts[found]));
    if (it == key->subkeys.end()) break;
    key = it->second.get();
    path = JoinPath(path, parts[found]);
  }
  const bool missing = found < parts.size();
  if (missing && op == RegOp::Open) return kErrorFileNotFound;
  if (missing) {
    // A new key needs the right to create subkeys in its parent.
    if (found == 0 && (base->access & kKeyCreateSubKey) == 0) return kErrorAccessDenied;
    if (Denied(base->root, path, kKeyCreateSubKey)) return kErrorAccessDenied;
  }
  if (Denied(base->root, call.path, sam)) return kErrorAccessDenied;
  for (std::size_t i = found; i < parts.size(); ++i) {
    auto& slot = key->subkeys[FoldCase(parts[i])];
    slot = std::make_unique<Key>();
    slot->name = parts[i];
    key = slot.get();
  }
  const HKey handle = nextHandle_;
  nextHandle_ += 4;
  handles_[handle] = Handle{base->root, call.path, key, sam};
  *result = handle;
  if (disposition) *disposition = missing ? kCreatedNewKey : kOpenedExistingKey;
  return kErrorSuccess;
}

long FakeRegistry::RegOpenKeyExA(HKey root, const char* subKey, std::uint32_t, std::uint32_t samDesired,
                                 HKey* result) {
  RegCall call{RegOp::Open, 0, "", "", samDesired, 0, 0, false, kErrorSuccess};
  call.result = OpenOrCreate(RegOp::Open, root, subKey, samDesired, result, nullptr, call);
  return Record(std::move(call));
}

long FakeRegistry::RegCreateKeyExA(HKey root, const char* subKey, std::uint32_t samDesired, HKey* result,
                                   std::uint32_t* disposition) {
  RegCall call{RegOp::Create, 0, "", "", samDesired, 0, 0, false, kErrorSuccess};
  call.result = subKey ? OpenOrCreate(RegOp::Create, root, subKey, samDesired, result, disposition, call)
                       : kErrorInvalidParameter;
  return Record(std::move(call));
}

long FakeRegistry::RegQueryInfoKeyA(HKey key, std::uint32_t* subKeys) {
  const std::optional<Handle> open = HandleOf(key);
  RegCall call{RegOp::QueryInfo, open ? open->root : 0, open ? open->path : "", "", 0, 0, 0, false, kErrorSuccess};
  if (const long fault = TakeFault(RegOp::QueryInfo)) {
    call.result = fault;
  } else if (!open) {
    call.result = kErrorInvalidHandle;
  } else if ((open->access & kKeyQueryValue) == 0) {
    call.result = kErrorAccessDenied;
  } else if (subKeys) {
    *subKeys = static_cast<std::uint32_t>(open->key->subkeys.size());
  }
  return Record(std::move(call));
}

long FakeRegistry::RegEnumKeyExA(HKey key, std::uint32_t index, char* name, std::uint32_t* nameLen) {
  const std::optional<Handle> open = HandleOf(key);
  RegCall call{RegOp::EnumKey, open ? open->root : 0, open ? open->path : "", "", 0, nameLen ? *nameLen : 0,
               index, false, kErrorSuccess};
  if (const long fault = TakeFault(RegOp::EnumKey)) {
    call.result = fault;
  } else if (!open) {
    call.result = kErrorInvalidHandle;
  } else if ((open->access & kKeyEnumerateSubKeys) == 0) {
    call.result = kErrorAccessDenied;
  } else if (name == nullptr || nameLen == nullptr) {
    call.result = kErrorInvalidParameter;
  } else if (index >= open->key->subkeys.size()) {
    call.result = kErrorNoMoreItems;
  } else {
    const std::string& subName = std::next(open->key->subkeys.begin(), index)->second->name;
    // The zero must fit too; when it does not, *nameLen is left alone.
    if (subName.size() >= *nameLen) {
      call.result = kErrorMoreData;
    } else {
      std::memcpy(name, subName.c_str(), subName.size() + 1);
      *nameLen = static_cast<std::uint32_t>(subName.size());
    }
  }
  return Record(std::move(call));
}

long FakeRegistry::QueryPerfData(const char* valueName, std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* cbData) {
  const std::uint32_t capacity = (data && cbData) ? *cbData : 0;
  const PerfAnswer answer =
      perfSource_ ? perfSource_(valueName ? valueName : "", capacity) : AnswerWithin(WineBareBlock(), capacity);
  if (type) *type = kRegBinary;
  if (answer.error == kErrorSuccess && data && !answer.data.empty()) {
    std::memcpy(data, answer.data.data(), std::min<std::size_t>(answer.data.size(), capacity));
  }
  if (cbData) *cbData = answer.size;
  return answer.error;
}

long FakeRegistry::RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* cbData) {
  const std::optional<Handle> open = HandleOf(key);
  const std::string name = valueName ? valueName : "";
  RegCall call{RegOp::QueryValue, open ? open->root : 0, open ? open->path : "", name, 0,
               (data && cbData) ? *cbData : 0, 0, data != nullptr, kErrorSuccess};
  if (const long fault = TakeFault(RegOp::QueryValue)) {
    call.result = fault;
  } else if (!open) {
    call.result = kErrorInvalidHandle;
  } else if ((open->access & kKeyQueryValue) == 0) {
    call.result = kErrorAccessDenied;
  } else if (data && !cbData) {
    call.result = kErrorInvalidParameter;
  } else if (open->root == kHkeyPerformanceData) {
    call.result = QueryPerfData(valueName, type, data, cbData);
  } else {
    if (queryHook_) queryHook_(open->root, open->path, name);
    const auto it = open->key->values.find(FoldCase(name));
    if (it == open->key->values.end()) {
      call.result = kErrorFileNotFound;
    } else {
      const RegValue& value = it->second.value;
      const auto size = static_cast<std::uint32_t>(value.data.size());
      if (type) *type = value.type;
      if (data && *cbData < size) {
        call.result = kErrorMoreData;
      } else if (data) {
        std::memcpy(data, value.data.data(), size);
      }
      if (cbData) *cbData = size;
    }
  }
  return Record(std::move(call));
}

long FakeRegistry::RegSetValueExA(HKey key, const char* valueName, std::uint32_t type, const std::uint8_t* data,
                                  std::uint32_t cbData) {
  const std::optional<Handle> open = HandleOf(key);
  const std::string name = valueName ? valueName : "";
  RegCall call{RegOp::SetValue, open ? open->root : 0, open ? open->path : "", name, 0, cbData, 0, data != nullptr,
               kErrorSuccess};
  const auto failure = std::find_if(setFailures_.begin(), setFailures_.end(), [&](const SetFailure& f) {
    return f.value.empty() || f.value == FoldCase(name);
  });
  if (const long fault = TakeFault(RegOp::SetValue)) {
    call.result = fault;
  } else if (!open) {
    call.result = kErrorInvalidHandle;
  } else if ((open->access & kKeySetValue) == 0) {
    call.result = kErrorAccessDenied;
  } else if (failure != setFailures_.end()) {
    call.result = failure->code;
  } else {
    std::vector<std::uint8_t> bytes;
    if (data) bytes.assign(data, data + cbData);
    open->key->values[FoldCase(name)] = NamedValue{name, RegValue{type, std::move(bytes)}};
  }
  return Record(std::move(call));
}

long FakeRegistry::RegDeleteValueA(HKey key, const char* valueName) {
  const std::optional<Handle> open = HandleOf(key);
  const std::string name = valueName ? valueName : "";
  RegCall call{RegOp::DeleteValue, open ? open->root : 0, open ? open->path : "", name, 0, 0, 0, false,
               kErrorSuccess};
  if (const long fault = TakeFault(RegOp::DeleteValue)) {
    call.result = fault;
  } else if (!open) {
    call.result = kErrorInvalidHandle;
  } else if ((open->access & kKeySetValue) == 0) {
    call.result = kErrorAccessDenied;
  } else if (open->key->values.erase(FoldCase(name)) == 0) {
    call.result = kErrorFileNotFound;
  }
  return Record(std::move(call));
}

// Closing a predefined root is allowed and does nothing. A close that
// reports a failure still lets go of the handle.
long FakeRegistry::RegCloseKey(HKey key) {
  const std::optional<Handle> open = HandleOf(key);
  RegCall call{RegOp::Close, open ? open->root : 0, open ? open->path : "", "", 0, 0, 0, false, kErrorSuccess};
  const long fault = TakeFault(RegOp::Close);
  const bool known = IsPredefinedKey(key) || handles_.erase(key) > 0;
  call.result = fault ? fault : known ? kErrorSuccess : kErrorInvalidHandle;
  return Record(std::move(call));
}

}  // namespace winapi::fakes
