#include "support/fakes/FakeModules.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

#include "support/fakes/FoldCase.h"

namespace winapi::fakes {
namespace {

// Windows looks a module up by its base name, without regard to case, and
// supplies ".dll" when no extension is given (a trailing dot means none).
std::string ModuleKey(std::string_view name) {
  const auto slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string key = FoldCase(name);
  if (key.size() > 4 && key.ends_with(".dll")) {
    key.resize(key.size() - 4);
  } else if (!key.empty() && key.back() == '.') {
    key.pop_back();
  }
  return key;
}

// GetProcAddress takes an ordinal in place of a name when the pointer value
// is below 64K.
std::string SymbolOf(const char* name) {
  const auto value = reinterpret_cast<std::uintptr_t>(name);
  if (value < 0x10000) return "#" + std::to_string(value);
  return name;
}

constexpr std::uintptr_t kFirstModuleBase = 0x10000000;
constexpr std::uintptr_t kModuleSpacing = 0x10000;

}  // namespace

HModule ProgramModule() { return reinterpret_cast<HModule>(std::uintptr_t{0x00400000}); }

std::ostream& operator<<(std::ostream& out, ModuleOp op) {
  switch (op) {
    case ModuleOp::Load: return out << "LoadLibraryA";
    case ModuleOp::GetProc: return out << "GetProcAddress";
    case ModuleOp::Free: return out << "FreeLibrary";
    case ModuleOp::GetHandle: return out << "GetModuleHandleA";
  }
  return out << "?";
}

std::ostream& operator<<(std::ostream& out, const ModuleCall& call) {
  out << call.op << "(" << call.module;
  if (!call.symbol.empty()) out << ", " << call.symbol;
  return out << ")";
}

FakeModules::Module& FakeModules::Module::Export(const std::string& symbol, FarProc address) {
  RemoveExport(symbol);
  exports_.push_back({symbol, address});
  return *this;
}

FakeModules::Module& FakeModules::Module::RemoveExport(const std::string& symbol) {
  std::erase_if(exports_, [&](const Entry& e) { return e.symbol == symbol; });
  return *this;
}

FakeModules::Module& FakeModules::Module::FailToLoad(bool fail) {
  failLoad_ = fail;
  return *this;
}

FakeModules::Module& FakeModules::AddModule(const std::string& name, int loadCount) {
  Module* module = ByName(name.c_str());
  if (module == nullptr) {
    const auto handle = reinterpret_cast<HModule>(kFirstModuleBase + modules_.size() * kModuleSpacing);
    modules_.push_back(std::unique_ptr<Module>(new Module(name, handle)));
    module = modules_.back().get();
  }
  module->loadCount_ = loadCount;
  return *module;
}

FakeModules::Module* FakeModules::Find(const std::string& name) { return ByName(name.c_str()); }

int FakeModules::LoadCount(const std::string& name) const {
  const Module* module = ByName(name.c_str());
  return module ? module->loadCount_ : 0;
}

std::size_t FakeModules::CountCalls(ModuleOp op) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [op](const ModuleCall& c) { return c.op == op; }));
}

FakeModules::Module* FakeModules::ByName(const char* name) const {
  if (name == nullptr) return nullptr;
  const std::string key = ModuleKey(name);
  for (const auto& module : modules_) {
    if (ModuleKey(module->name_) == key) return module.get();
  }
  return nullptr;
}

FakeModules::Module* FakeModules::ByHandle(HModule handle) const {
  for (const auto& module : modules_) {
    if (module->handle_ == handle) return module.get();
  }
  return nullptr;
}

HModule FakeModules::LoadLibraryA(const char* name) {
  calls_.push_back({ModuleOp::Load, name ? name : "", ""});
  Module* module = ByName(name);
  if (module == nullptr || module->failLoad_) return nullptr;
  ++module->loadCount_;
  return module->handle_;
}

FarProc FakeModules::GetProcAddress(HModule handle, const char* name) {
  Module* module = ByHandle(handle);
  const std::string symbol = name ? SymbolOf(name) : "";
  calls_.push_back({ModuleOp::GetProc, module ? module->name_ : "", symbol});
  // A handle whose module has been freed is stale: nothing can be found in it.
  if (module == nullptr || module->loadCount_ <= 0 || name == nullptr) return nullptr;
  for (const auto& entry : module->exports_) {
    if (entry.symbol == symbol) return entry.address;  // export names are case-sensitive
  }
  return nullptr;
}

bool FakeModules::FreeLibrary(HModule handle) {
  Module* module = ByHandle(handle);
  calls_.push_back({ModuleOp::Free, module ? module->name_ : "", ""});
  if (module == nullptr || module->loadCount_ <= 0) return false;
  --module->loadCount_;
  return true;
}

HModule FakeModules::GetModuleHandleA(const char* name) {
  calls_.push_back({ModuleOp::GetHandle, name ? name : "", ""});
  if (name == nullptr) return ProgramModule();
  const Module* module = ByName(name);
  return (module && module->loadCount_ > 0) ? module->handle_ : nullptr;
}

}  // namespace winapi::fakes
