// Modules in memory: named modules with named exports and load counts, and a
// record of every call so tests can check how a binding loads and looks up.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "winapi/WinApi.h"

namespace winapi::fakes {

// What GetModuleHandleA(nullptr) answers: the program's own module.
HModule ProgramModule();

enum class ModuleOp { Load, GetProc, Free, GetHandle };

struct ModuleCall {
  ModuleOp op;
  // Load and GetHandle: the name as passed; GetProc and Free: the name the
  // module was added under ("" for a handle that is no module).
  std::string module;
  std::string symbol;  // GetProc only; "#7" for an ordinal
  friend bool operator==(const ModuleCall&, const ModuleCall&) = default;
};

std::ostream& operator<<(std::ostream& out, ModuleOp op);
std::ostream& operator<<(std::ostream& out, const ModuleCall& call);

class FakeModules final : public IModuleApi {
 public:
  class Module {
   public:
    Module& Export(const std::string& symbol, FarProc address);
    template <class Fn>
    Module& Export(const std::string& symbol, Fn* function) {
      return Export(symbol, reinterpret_cast<FarProc>(function));
    }
    Module& RemoveExport(const std::string& symbol);
    // LoadLibraryA of this module answers null (not found, or its DllMain failed).
    Module& FailToLoad(bool fail = true);

    const std::string& Name() const { return name_; }
    HModule Handle() const { return handle_; }
    int LoadCount() const { return loadCount_; }

   private:
    friend class FakeModules;
    Module(std::string name, HModule handle) : name_(std::move(name)), handle_(handle) {}

    struct Entry {
      std::string symbol;
      FarProc address;
    };
    std::string name_;
    HModule handle_;
    int loadCount_ = 0;
    bool failLoad_ = false;
    std::vector<Entry> exports_;
  };

  // A module the program may load. A load count above 0 makes it loaded
  // already, as the program's imports are when it starts.
  Module& AddModule(const std::string& name, int loadCount = 0);
  Module* Find(const std::string& name);
  int LoadCount(const std::string& name) const;  // 0 for a module never added

  const std::vector<ModuleCall>& Calls() const { return calls_; }
  std::size_t CountCalls(ModuleOp op) const;
  void ClearCalls() { calls_.clear(); }

  HModule LoadLibraryA(const char* name) override;
  FarProc GetProcAddress(HModule module, const char* name) override;
  bool FreeLibrary(HModule module) override;
  HModule GetModuleHandleA(const char* name) override;

 private:
  Module* ByName(const char* name) const;
  Module* ByHandle(HModule handle) const;

  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<ModuleCall> calls_;
};

}  // namespace winapi::fakes
