// The whole program on the headless back end and the fakes: a virtual clock,
// files in memory, a fake registry and a fake rasapi32.dll whose connections
// the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DiskFixture.h"
#include "app/HistoricoU.h"
#include "app/LinkhoraU.h"
#include "app/RunKey.h"
#include "app/WorkingFolder.h"
#include "dialup/DialUp.h"
#include "speed/VelocidadeU.h"
#include "vcl/Forms.h"

namespace apptest {

struct FakeConnection {
  std::int32_t handle;
  std::int32_t state;
  std::uint32_t error;
  std::string entry;
};

// What the fake rasapi32.dll answers.
struct FakeRas {
  std::vector<FakeConnection> connections;
  std::uint32_t enumError = 0;
  int enumCalls = 0;
  int statusCalls = 0;
};
inline FakeRas* ras = nullptr;

inline std::uint32_t RASAPI FakeEnum(TRasConnA* conns, std::uint32_t* cb, std::uint32_t* count) {
  ++ras->enumCalls;
  if (ras->enumError != 0) return ras->enumError;
  const std::size_t n = ras->connections.size();
  if (n * sizeof(TRasConnA) > *cb) {
    *cb = static_cast<std::uint32_t>(n * sizeof(TRasConnA));
    *count = 0;
    return 603;  // ERROR_BUFFER_TOO_SMALL
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::memset(&conns[i], 0, sizeof(TRasConnA));
    conns[i].dwSize = sizeof(TRasConnA);
    conns[i].hrasconn = ras->connections[i].handle;
    std::strncpy(conns[i].szEntryName, ras->connections[i].entry.c_str(), 256);
  }
  *count = static_cast<std::uint32_t>(n);
  return 0;
}

inline std::uint32_t RASAPI FakeStatus(std::int32_t handle, TRasConnStatusA* status) {
  ++ras->statusCalls;
  for (const auto& c : ras->connections)
    if (c.handle == handle) {
      status->rasconnstate = c.state;
      status->dwError = c.error;
      return 0;
    }
  return 6;
}

inline std::uint32_t RASAPI FakeErrorString(std::uint32_t error, char* buffer, std::uint32_t size) {
  std::snprintf(buffer, size, "RAS error %u", error);
  return 0;
}

class AppFixture : public FakeDisk {
 protected:
  AppFixture() {
    ras = &rasState;
    ResetDialUpModuleState();
    ResetLinkhoraModuleState();
    ResetVelocidadeModuleState();
    fakes.modules.AddModule("rasapi32.dll")
        .Export("RasEnumConnectionsA", &FakeEnum)
        .Export("RasGetConnectStatusA", &FakeStatus)
        .Export("RasGetErrorStringA", &FakeErrorString);
    fakes.modules.AddModule("OLEAUT32.dll", 1);
    fakes.modules.AddModule("OLE32.dll", 1);
    fakes.system.SetModuleFileName("C:\\Program Files\\Linkhora\\linkhora.exe");
    app = new TApplication;
    app->Title = "Linkhora";
    app->ShowMainForm = false;
  }

  ~AppFixture() override {
    delete app;
    FLinkhora = nullptr;
    FVelocidade = nullptr;
    ResetLinkhoraModuleState();
    ResetDialUpModuleState();
    ras = nullptr;
  }

  // The main window, with a new connection log as at each start.
  // With `folderFault`: another program holds the folder's lock file, as
  // the main block tells the log.
  void CreateMainWindow(const std::string& folderFault = "") {
    log_ = std::make_unique<TConnectionLog>();
    if (!folderFault.empty()) log_->WaitForFolder(folderFault);
    app->CreateForm(&FLinkhora, *log_);
  }
  // The history window, wired to the log and the main window as the main
  // block wires it.
  void CreateHistory() {
    app->CreateForm(&FHistorico, *log_);
    FLinkhora->OnLogsChanged = MakeMethod<&TFHistorico::LogsChanged>(FHistorico);
  }
  void CreateBothWindows() {
    CreateMainWindow();
    app->CreateForm(&FVelocidade, FLinkhora->DialUp, TEvent<bool()>::Bind<&TConnectionLog::SessionOpen>(log_.get()));
  }

  // A connection with no entry name writes the lines older versions wrote.
  void Connect(std::int32_t state = RASCS_Connected, std::int32_t handle = 1, const std::string& name = "") {
    rasState.connections.push_back({handle, state, 0, name});
  }
  void Disconnect() { rasState.connections.clear(); }
  // One poll: the 15-second timer falls due.
  void Poll() { backend.AdvanceTime(15000); }

  // An empty disk with the power on, no connection, the clock at kStart and
  // the program's state as at start: each case of a table begins here.
  void Fresh() {
    EmptyDisk();
    backend.MessageBoxes.clear();
    ResetLinkhoraModuleState();
    Disconnect();
  }

  // The program is closed: what it owes gets its last try.
  void Exit() {
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
    log_.reset();
    ResetLinkhoraModuleState();
  }
  // The process dies at once: what it kept in memory is gone, and nothing
  // gets a last try.
  void Kill() {
    FLinkhora->OnDestroy = {};
    app->OnShowRequest = {};
    Exit();
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : backend.MessageBoxes) texts.push_back(b.Text);
    return texts;
  }

  FakeRas rasState;
  TApplication* app = nullptr;

 private:
  // The program's log; the windows go before it.
  std::unique_ptr<TConnectionLog> log_;
};

}  // namespace apptest
