// Start with Windows for a user who may not write HKEY_LOCAL_MACHINE: the
// switch falls back to the current user's Run key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;
using winapi::fakes::FakeRegistry;

const winapi::HKey kHklm = winapi::kHkeyLocalMachine;
const winapi::HKey kHkcu = winapi::kHkeyCurrentUser;
const char* const kQuoted = "\"C:\\Program Files\\Linkhora\\linkhora.exe\"";

// What a user who is not elevated meets on Vista and later.
void MachineRefusesWrite(FakeRegistry& r) {
  r.CreateKey(kHklm, kRunKey);
  r.DenyAccess(kHklm, kRunKey, winapi::kKeyWrite);
}
void MachineRefusesAll(FakeRegistry& r) {
  r.CreateKey(kHklm, kRunKey);
  r.DenyAccess(kHklm, kRunKey, 0xFFFF);
}

class RunKeys : public AppFixture {
 protected:
  std::optional<std::string> Machine() const { return Reg().StringValue(kHklm, kRunKey, kRunValue); }
  std::optional<std::string> User() const { return Reg().StringValue(kHkcu, kRunKey, kRunValue); }
  bool CaptionsOn() const {
    const bool button = FLinkhora->RxSpeedButton1->Caption() == "N\xE3o inicializar";
    const bool item = FLinkhora->Inicializar->Caption() == "N\xE3o inicializar com Windows";
    EXPECT_EQ(button, item);
    return button;
  }
  void Start() {
    winapi::SetRegistry(&Reg());
    CreateMainWindow();
  }
  void Restart() {
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
    CreateMainWindow();
  }
  ~RunKeys() override { winapi::SetRegistry(&fakes.registry); }

  // A fresh registry for each case of a table.
  void Renew() { owned_ = std::make_unique<FakeRegistry>(); }

  FakeRegistry& Reg() const { return *owned_; }
  std::unique_ptr<FakeRegistry> owned_ = std::make_unique<FakeRegistry>();
};

TEST_F(RunKeys, AClickSetsOrClearsTheKeyItMayWriteAndTheNextStartSeesIt) {
  using Value = std::optional<std::string>;
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> before;
    bool onAtStart;
    Value machineAfter, userAfter;  // after one click
    bool onAfter;
  } cases[] = {
      // The machine's key is used exactly as before where it may be written.
      {"machine writable", [](auto&) {}, false, kQuoted, std::nullopt, true},
      {"not elevated", MachineRefusesWrite, false, std::nullopt, kQuoted, true},
      {"machine key unreadable too", MachineRefusesAll, false, std::nullopt, kQuoted, true},
      {"user Run key missing", [](auto& r) { r.DenyAccess(kHklm, kRunKey, winapi::kKeyWrite); }, false,
       std::nullopt, kQuoted, true},
      // Registered under the user: counts, and turning off clears it even
      // where the machine's key may be written.
      {"user holds it, machine writable",
       [](auto& r) { r.SetString(kHkcu, kRunKey, kRunValue, "C:\\old\\linkhora.exe"); }, true, std::nullopt,
       std::nullopt, false},
      {"user holds it, not elevated",
       [](auto& r) {
         MachineRefusesWrite(r);
         r.SetString(kHkcu, kRunKey, kRunValue, "C:\\old\\linkhora.exe");
       },
       true, std::nullopt, std::nullopt, false},
      {"both hold it",
       [](auto& r) {
         r.SetString(kHklm, kRunKey, kRunValue, "C:\\linkhora.exe");
         r.SetString(kHkcu, kRunKey, kRunValue, "C:\\linkhora.exe");
       },
       true, std::nullopt, std::nullopt, false},
      // Registered machine-wide by an administrator: seen, but a plain user
      // cannot remove it; the captions follow the click as they always did.
      {"machine holds it, not elevated",
       [](auto& r) {
         r.SetString(kHklm, kRunKey, kRunValue, "C:\\linkhora.exe");
         r.DenyAccess(kHklm, kRunKey, winapi::kKeyWrite);
       },
       true, "C:\\linkhora.exe", std::nullopt, false},
      // "EXE" in capitals under the user does not count, and is written over.
      {"user holds EXE only",
       [](auto& r) {
         MachineRefusesWrite(r);
         r.SetString(kHkcu, kRunKey, kRunValue, "C:\\LINKHORA.EXE");
       },
       false, std::nullopt, kQuoted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    c.before(Reg());
    const Value machineBefore = Machine();
    Start();
    EXPECT_EQ(CaptionsOn(), c.onAtStart);
    EXPECT_EQ(Machine(), machineBefore);  // starting writes nothing
    FLinkhora->RxSpeedButton1->Click();
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_EQ(Machine(), c.machineAfter);
    EXPECT_EQ(User(), c.userAfter);
    EXPECT_EQ(CaptionsOn(), c.onAfter);
    EXPECT_EQ(Reg().OpenHandles(), 0u);
    // The next start sees what the click left.
    Restart();
    EXPECT_EQ(CaptionsOn(), c.machineAfter.value_or("").find("exe") != std::string::npos ||
                                c.userAfter.value_or("").find("exe") != std::string::npos);
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

TEST_F(RunKeys, OnAndOffAgainWithoutAdministratorRightsUsesTheUsersKeyOnly) {
  MachineRefusesWrite(Reg());
  Start();
  FLinkhora->Inicializar->Click();
  EXPECT_EQ(User(), kQuoted);
  FLinkhora->Inicializar->Click();
  EXPECT_EQ(User(), std::nullopt);
  EXPECT_FALSE(CaptionsOn());
  EXPECT_FALSE(Machine().has_value());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RunKeys, NeitherKeyWritableShowsTheErrorAndStaysOff) {
  MachineRefusesWrite(Reg());
  Reg().CreateKey(kHkcu, kRunKey);
  Reg().DenyAccess(kHkcu, kRunKey, winapi::kKeyWrite);
  Start();
  FLinkhora->RxSpeedButton1->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to set data for 'Tovri Linkhora'"});
  EXPECT_FALSE(CaptionsOn());
  EXPECT_FALSE(User().has_value());
  EXPECT_EQ(Reg().OpenHandles(), 0u);
}

TEST_F(RunKeys, AUserValueNotAStringIsReportedAtStartAndAtTheClick) {
  MachineRefusesWrite(Reg());
  Reg().SetDword(kHkcu, kRunKey, kRunValue, 7);
  Start();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid data type for 'Tovri Linkhora'"});
  EXPECT_FALSE(CaptionsOn());
  backend.MessageBoxes.clear();
  FLinkhora->RxSpeedButton1->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid data type for 'Tovri Linkhora'"});
  EXPECT_EQ(Reg().Value(kHkcu, kRunKey, kRunValue)->type, winapi::kRegDword);
}

}  // namespace
