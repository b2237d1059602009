#include "app/RunKey.h"

#include <cstdint>

#include "vcl/Registry.h"
#include "winapi/WinApi.h"

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunValue = "Tovri Linkhora";

namespace {
std::string ExecutablePath() {
  char path[261] = {};
  const std::uint32_t n = winapi::System().GetModuleFileNameA(nullptr, path, 260);
  return std::string(path, n <= 260 ? n : 260);
}

// The machine's Run key comes first, opened with full access and created when
// missing. A user who may not write there (Vista and later, not elevated)
// gets the current user's Run key, which Windows also starts at logon. The
// program counts as registered when either key holds it.
class TRunKeys {
 public:
  // forClick: the user's key is opened for writing, and created when it is
  // where the value must go.
  explicit TRunKeys(bool forClick)
      : machineRead_(winapi::kKeyRead), user_(forClick ? winapi::kKeyAllAccess : winapi::kKeyRead) {
    machine_.RootKey = winapi::kHkeyLocalMachine;
    machineWritable_ = machine_.OpenKey(kRunKey, true);
    if (!machineWritable_) {
      // Still read it: an administrator may have registered the program there.
      machineRead_.RootKey = winapi::kHkeyLocalMachine;
      machineRead_.OpenKey(kRunKey, false);
    }
    user_.RootKey = winapi::kHkeyCurrentUser;
    user_.OpenKey(kRunKey, forClick && !machineWritable_);
  }

  // A missing value or key reads as empty; a value that is not a string raises.
  bool Registered() {
    TRegistry& machine = machineWritable_ ? machine_ : machineRead_;
    return Holds(machine) || Holds(user_);
  }

  // Quoted, so a path with blanks cannot start another program. Raises the
  // registry's error when neither key may be written.
  void Register(const std::string& path) {
    (machineWritable_ ? machine_ : user_).WriteString(kRunValue, "\"" + path + "\"");
  }

  // From both keys; a value that will not go is left, as before.
  void Unregister() {
    machine_.DeleteValue(kRunValue);
    user_.DeleteValue(kRunValue);
  }

 private:
  static bool Holds(TRegistry& reg) { return reg.ReadString(kRunValue).find("exe") != std::string::npos; }

  TRegistry machine_;
  TRegistry machineRead_;
  TRegistry user_;
  bool machineWritable_ = false;
};
}  // namespace

bool StartsWithWindows() { return TRunKeys(false).Registered(); }

bool ToggleStartWithWindows() {
  TRunKeys keys(true);
  if (!keys.Registered()) {
    keys.Register(ExecutablePath());
    return true;
  }
  keys.Unregister();
  return false;
}
