// TDialUp's core on fake modules: the run-time RAS binding, the list of
// active connections, the state texts and the asynchronous event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

namespace {

using winapi::fakes::ModuleCall;
using winapi::fakes::ModuleOp;

// ---------------------------------------------------------------- a fake RAS library

struct FakeConnection {
  std::int32_t handle;
  std::string entryName;
  std::string deviceType;
  std::string deviceName;
  std::int32_t state;
  std::uint32_t error = 0;
  bool statusFails = false;  // RasGetConnectStatusA fails and writes nothing
};

constexpr std::uint32_t kErrorBufferTooSmall = 603;
// An error code whose text fills the whole buffer with no terminating zero.
constexpr std::uint32_t kRunawayErrorCode = 999;

struct FakeRas {
  std::vector<FakeConnection> connections;
  std::uint32_t enumResult = 0;
  std::map<std::uint32_t, std::string> errorTexts;
  std::uint32_t wrapperResult = 0;  // what the status and error functions return on success

  struct EnumCall {
    std::uint32_t cb;
    std::uint32_t firstSize;
  };
  struct StatusCall {
    std::int32_t handle;
    TRasConnStatusA before;  // the record as the caller passed it in
  };
  struct ErrorCall {
    std::uint32_t code;
    std::uint32_t size;
  };
  std::vector<EnumCall> enumCalls;
  std::vector<StatusCall> statusCalls;
  std::vector<ErrorCall> errorCalls;
};

FakeRas* g_ras = nullptr;

void CopyText(char* target, std::size_t capacity, const std::string& text) {
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

std::uint32_t RASAPI FakeRasEnumConnections(TRasConnA* connections, std::uint32_t* cb, std::uint32_t* count) {
  g_ras->enumCalls.push_back({*cb, connections[0].dwSize});
  if (g_ras->enumResult != 0) return g_ras->enumResult;
  const auto listed = static_cast<std::uint32_t>(g_ras->connections.size());
  const std::uint32_t needed = listed * sizeof(TRasConnA);
  *count = listed;
  if (needed > *cb) {
    *cb = needed;
    return kErrorBufferTooSmall;
  }
  *cb = needed;
  for (std::uint32_t i = 0; i < listed; ++i) {
    const FakeConnection& c = g_ras->connections[i];
    TRasConnA& record = connections[i];
    record.dwSize = sizeof(TRasConnA);
    record.hrasconn = c.handle;
    CopyText(record.szEntryName, sizeof record.szEntryName, c.entryName);
    CopyText(record.szDeviceType, sizeof record.szDeviceType, c.deviceType);
    CopyText(record.szDeviceName, sizeof record.szDeviceName, c.deviceName);
  }
  return 0;
}

std::uint32_t RASAPI FakeRasGetConnectStatus(std::int32_t handle, TRasConnStatusA* status) {
  g_ras->statusCalls.push_back({handle, *status});
  const auto it = std::find_if(g_ras->connections.begin(), g_ras->connections.end(),
                               [handle](const FakeConnection& c) { return c.handle == handle; });
  if (it == g_ras->connections.end() || it->statusFails) return 6;  // invalid handle
  status->rasconnstate = it->state;
  status->dwError = it->error;
  CopyText(status->szDeviceType, sizeof status->szDeviceType, it->deviceType);
  CopyText(status->szDeviceName, sizeof status->szDeviceName, it->deviceName);
  return g_ras->wrapperResult;
}

std::uint32_t RASAPI FakeRasGetErrorString(std::uint32_t code, char* buffer, std::uint32_t size) {
  g_ras->errorCalls.push_back({code, size});
  if (code == kRunawayErrorCode) {
    std::memset(buffer, 'x', size + 1);  // one past what it was told it may use
    return 0;
  }
  const auto it = g_ras->errorTexts.find(code);
  if (it == g_ras->errorTexts.end()) return 87;  // writes nothing
  CopyText(buffer, size, it->second);
  return g_ras->wrapperResult;
}

void ExportRasFunctions(winapi::fakes::FakeModules::Module& module) {
  module.Export("RasEnumConnectionsA", &FakeRasEnumConnections)
      .Export("RasGetConnectStatusA", &FakeRasGetConnectStatus)
      .Export("RasGetErrorStringA", &FakeRasGetErrorString);
}

ModuleCall Load(const char* name) { return {ModuleOp::Load, name, ""}; }
ModuleCall Proc(const char* module, const char* symbol) { return {ModuleOp::GetProc, module, symbol}; }
ModuleCall Free(const char* module) { return {ModuleOp::Free, module, ""}; }

// The binding is module-level state: every test starts unbound.
class DialUpRas : public ::testing::Test {
 protected:
  DialUpRas() {
    ResetDialUpModuleState();
    g_ras = &ras;
  }
  ~DialUpRas() override {
    g_ras = nullptr;
    ResetDialUpModuleState();
  }

  std::uint32_t EnumerateOnce() {
    TRasConnA connections[2] = {};
    connections[0].dwSize = sizeof(TRasConnA);
    std::uint32_t cb = sizeof connections;
    std::uint32_t count = 0;
    return RasEnumConnectionsA(connections, &cb, &count);
  }

  std::vector<ModuleCall> TakeCalls() {
    std::vector<ModuleCall> calls = fakes.modules.Calls();
    fakes.modules.ClearCalls();
    return calls;
  }

  winapi::fakes::InstalledFakes fakes;
  FakeRas ras;
};

// ---------------------------------------------------------------- binding

enum class Has { Nothing, Library, Functions };  // what a RAS module offers

struct FirstBindCase {
  const char* name;
  Has rasapi32;
  Has rnaph;
  const char* error;  // null: the call binds
  std::vector<ModuleCall> firstCalls;
  std::vector<ModuleCall> secondCalls;
  bool bound;
  bool fromRnaph;
  const char* module;  // what RasModule holds afterwards (null: none)
  bool freedAtEnd;
};

class DialUpBinding : public DialUpRas, public ::testing::WithParamInterface<FirstBindCase> {
 protected:
  void AddRasModule(const char* name, Has has) {
    if (has == Has::Nothing) return;
    auto& module = fakes.modules.AddModule(name);
    if (has == Has::Functions) ExportRasFunctions(module);
  }
};

const std::vector<ModuleCall> kRasapiLookups = {Load("rasapi32.dll"), Proc("rasapi32.dll", "RasEnumConnectionsAA"),
                                                Proc("rasapi32.dll", "RasEnumConnectionsA")};

std::vector<ModuleCall> Then(std::vector<ModuleCall> calls, std::initializer_list<ModuleCall> more) {
  calls.insert(calls.end(), more);
  return calls;
}

const FirstBindCase kFirstBindCases[] = {
    {"RasapiExportsTheFunctions", Has::Functions, Has::Functions, nullptr, kRasapiLookups,
     {Proc("rasapi32.dll", "RasEnumConnectionsAA"), Proc("rasapi32.dll", "RasEnumConnectionsA")}, true, false,
     "rasapi32.dll", false},
    {"OnlyRnaphExportsThem", Has::Library, Has::Functions, nullptr,
     Then(kRasapiLookups, {Load("rnaph.dll"), Proc("rnaph.dll", "RasEnumConnectionsA")}),
     {Proc("rnaph.dll", "RasEnumConnectionsA")}, true, true, "rnaph.dll", true},
    {"NoRasapi", Has::Nothing, Has::Functions, "Error opening rasapi.dll", {Load("rasapi32.dll")},
     {Load("rasapi32.dll")}, false, false, nullptr, false},
    {"NoRnaph", Has::Library, Has::Nothing, "Error opening rnaph.dll", Then(kRasapiLookups, {Load("rnaph.dll")}),
     Then(kRasapiLookups, {Load("rnaph.dll")}), false, false, nullptr, false},
    {"NeitherExportsThem", Has::Library, Has::Library, "Function RasEnumConnectionsA not found!",
     Then(kRasapiLookups, {Load("rnaph.dll"), Proc("rnaph.dll", "RasEnumConnectionsA")}),
     Then(kRasapiLookups, {Load("rnaph.dll"), Proc("rnaph.dll", "RasEnumConnectionsA")}), false, false,
     "rnaph.dll", false},
};

TEST_P(DialUpBinding, FirstCallsBindOrRaiseAndFailuresStartAgain) {
  const FirstBindCase& c = GetParam();
  AddRasModule("rasapi32.dll", c.rasapi32);
  AddRasModule("rnaph.dll", c.rnaph);

  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call == 0 ? "first call" : "second call");
    if (c.error != nullptr) {
      try {
        EnumerateOnce();
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
    } else {
      EXPECT_EQ(EnumerateOnce(), 0u);
    }
    EXPECT_EQ(TakeCalls(), call == 0 ? c.firstCalls : c.secondCalls);
    EXPECT_EQ(RasBound, c.bound);
    EXPECT_EQ(RasFromRnaph, c.fromRnaph);
    EXPECT_EQ(RasModule, c.module ? fakes.modules.Find(c.module)->Handle() : nullptr);
  }
  EXPECT_EQ(ras.enumCalls.size(), c.error ? 0u : 2u);

  DialUpFinalization();
  const auto calls = TakeCalls();
  if (c.freedAtEnd) {
    EXPECT_EQ(calls, std::vector<ModuleCall>{Free(c.module)});
    EXPECT_EQ(fakes.modules.LoadCount(c.module), 0);
  } else {
    EXPECT_TRUE(calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(, DialUpBinding, ::testing::ValuesIn(kFirstBindCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::int32_t> g_hungUp;
std::uint32_t RASAPI FakeRasHangUp(std::int32_t handle) {
  g_hungUp.push_back(handle);
  return 0;
}

// RasHangUpA comes from the library the other functions are bound to, and
// is offered only where that library has it; asking never binds another.
struct HangUpCase {
  const char* name;
  bool rasapiHas, rasapiHangs, rnaphHas, rnaphHangs;
  bool offered;
  const char* module;  // the library bound afterwards (null: none)
};
class DialUpHangUp : public DialUpRas, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(DialUpHangUp, TheHangUpIsBoundLikeTheOthersAndOfferedWhereTheLibraryHasIt) {
  const HangUpCase& c = GetParam();
  auto& rasapi = fakes.modules.AddModule("rasapi32.dll");
  if (c.rasapiHas) ExportRasFunctions(rasapi);
  if (c.rasapiHangs) rasapi.Export("RasHangUpA", &FakeRasHangUp);
  if (c.rnaphHas || c.rnaphHangs) {
    auto& rnaph = fakes.modules.AddModule("rnaph.dll");
    if (c.rnaphHas) ExportRasFunctions(rnaph);
    if (c.rnaphHangs) rnaph.Export("RasHangUpA", &FakeRasHangUp);
  }
  EXPECT_EQ(RasHangUpAvailable(), c.offered);
  EXPECT_EQ(RasModule, c.module ? fakes.modules.Find(c.module)->Handle() : nullptr);
  g_hungUp.clear();
  if (c.offered) {
    EXPECT_EQ(RasHangUpA(42), 0u);
    EXPECT_EQ(g_hungUp, std::vector<std::int32_t>{42});
  }
}

INSTANTIATE_TEST_SUITE_P(, DialUpHangUp,
                         ::testing::Values(HangUpCase{"RasapiHasIt", true, true, true, true, true, "rasapi32.dll"},
                                           // rnaph.dll's is not taken: the binding stays rasapi32.dll's
                                           HangUpCase{"RasapiLacksIt", true, false, true, true, false, "rasapi32.dll"},
                                           HangUpCase{"RnaphHasIt", false, false, true, true, true, "rnaph.dll"},
                                           HangUpCase{"RnaphLacksIt", false, false, true, false, false, "rnaph.dll"},
                                           HangUpCase{"NoRas", false, false, false, false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialUpRas, BoundToRasapiEveryFunctionTakesTwoLookupsAndNothingLoads) {
  ExportRasFunctions(fakes.modules.AddModule("rasapi32.dll"));
  ExportRasFunctions(fakes.modules.AddModule("rnaph.dll"));
  EnumerateOnce();
  TakeCalls();

  TRasConnStatusA status{};
  char text[10];
  RasGetConnectStatusA(1, &status);
  RasGetErrorStringA(1, text, sizeof text);
  EXPECT_EQ(TakeCalls(), (std::vector<ModuleCall>{
                             Proc("rasapi32.dll", "RasGetConnectStatusAA"),
                             Proc("rasapi32.dll", "RasGetConnectStatusA"),
                             Proc("rasapi32.dll", "RasGetErrorStringAA"),
                             Proc("rasapi32.dll", "RasGetErrorStringA"),
                         }));
  EXPECT_EQ(fakes.modules.LoadCount("rasapi32.dll"), 1);
  EXPECT_EQ(fakes.modules.LoadCount("rnaph.dll"), 0);
}

TEST_F(DialUpRas, BoundToRnaphEveryLaterFunctionComesFromItByPlainName) {
  auto& rasapi = fakes.modules.AddModule("rasapi32.dll");
  ExportRasFunctions(fakes.modules.AddModule("rnaph.dll"));
  EnumerateOnce();
  ExportRasFunctions(rasapi);  // too late: the choice is made
  TakeCalls();

  TRasConnStatusA status{};
  RasGetConnectStatusA(1, &status);
  EnumerateOnce();
  EXPECT_EQ(TakeCalls(), (std::vector<ModuleCall>{Proc("rnaph.dll", "RasGetConnectStatusA"),
                                                  Proc("rnaph.dll", "RasEnumConnectionsA")}));
  EXPECT_EQ(ras.statusCalls.size(), 1u);
}

TEST_F(DialUpRas, AFunctionTheBoundLibraryLacksRaisesAndKeepsTheBinding) {
  struct Case {
    const char* library;
    std::vector<ModuleCall> lookups;
  };
  const Case cases[] = {
      {"rasapi32.dll",
       {Proc("rasapi32.dll", "RasGetErrorStringAA"), Proc("rasapi32.dll", "RasGetErrorStringA")}},
      {"rnaph.dll", {Proc("rnaph.dll", "RasGetErrorStringA")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    ResetDialUpModuleState();
    fakes.modules.AddModule("rasapi32.dll")
        .RemoveExport("RasEnumConnectionsA")
        .RemoveExport("RasGetConnectStatusA")
        .RemoveExport("RasGetErrorStringA");
    auto& bound = fakes.modules.AddModule(c.library);
    ExportRasFunctions(bound);
    bound.RemoveExport("RasGetErrorStringA");
    EnumerateOnce();
    const bool fromRnaph = RasFromRnaph;
    TakeCalls();

    char text[10];
    try {
      RasGetErrorStringA(1, text, sizeof text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Function RasGetErrorStringA not found!");
    }
    EXPECT_EQ(TakeCalls(), c.lookups);
    EXPECT_TRUE(RasBound);
    EXPECT_EQ(RasFromRnaph, fromRnaph);
    EXPECT_EQ(RasModule, bound.Handle());
  }
}

TEST_F(DialUpRas, WrappersPassTheirArgumentsAndTheFunctionsResult) {
  ExportRasFunctions(fakes.modules.AddModule("rasapi32.dll"));
  ras.connections = {{77, "Provedor", "modem", "Modem 56K", RASCS_Connected, 0}};
  ras.errorTexts[633] = "The port is already in use.";
  ras.wrapperResult = 4321;

  TRasConnA connections[3] = {};
  connections[0].dwSize = sizeof(TRasConnA);
  std::uint32_t cb = sizeof connections;
  std::uint32_t count = 0;
  EXPECT_EQ(RasEnumConnectionsA(connections, &cb, &count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(cb, sizeof(TRasConnA));
  EXPECT_EQ(ras.enumCalls.at(0).cb, sizeof connections);
  EXPECT_EQ(connections[0].hrasconn, 77);

  TRasConnStatusA status{};
  status.dwSize = sizeof status;
  EXPECT_EQ(RasGetConnectStatusA(77, &status), 4321u);
  EXPECT_EQ(ras.statusCalls.at(0).handle, 77);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);

  char text[40];
  EXPECT_EQ(RasGetErrorStringA(633, text, sizeof text), 4321u);
  EXPECT_EQ(ras.errorCalls.at(0).size, sizeof text);
  EXPECT_STREQ(text, "The port is already in use.");
}

// ---------------------------------------------------------------- the component

// Reaches the protected members a producer of asynchronous events would set.
class ProbeDialUp : public TDialUp {
 public:
  using TDialUp::TDialUp;
  TTimer* Timer() const { return AsyncTimer; }
  bool Pending() const { return AsyncPending; }
  void Queue(std::int32_t state, std::int32_t error) {
    AsyncState = state;
    AsyncError = error;
    AsyncPending = true;
    AsyncTimer->SetEnabled(true);
  }
  void Forget() {
    AsyncPending = false;
    AsyncTimer->SetEnabled(true);
  }
};

// A descendant that replaces DeliverAsyncEvent.
class CountingDialUp : public ProbeDialUp {
 public:
  using ProbeDialUp::ProbeDialUp;
  void DeliverAsyncEvent(TObject* Sender) override {
    ++deliveries;
    TDialUp::DeliverAsyncEvent(Sender);
  }
  int deliveries = 0;
};

struct ActiveConnCall {
  TObject* sender;
  std::int32_t handle;
  TRasConnStatusA status;
  std::string statusString;
  std::string entryName;  // the whole arrays, highest index included
  std::string deviceType;
  std::string deviceName;
  int entryHigh;
  int typeHigh;
  int nameHigh;
};

std::string UpToZero(const std::string& array) { return array.substr(0, array.find('\0')); }

struct AsyncCall {
  TObject* sender;
  std::int32_t state;
  std::int32_t error;
  std::string text;
};

class DialUpComponent : public DialUpRas {
 protected:
  DialUpComponent() {
    ExportRasFunctions(fakes.modules.AddModule("rasapi32.dll"));
    ras.errorTexts[678] = "There is no answer.";
    fakes.modules.ClearCalls();
  }

  void HandleConnections() { dialUp->SetOnActiveConnection(TOnActiveConn::Of(&onActive)); }
  void HandleAsync() { dialUp->SetOnAsyncEvent(TOnAsyncEvent::Of(&onAsync)); }

  headless::THeadlessBackend backend;
  TApplication app;
  ProbeDialUp* dialUp = new ProbeDialUp(&app);

  std::vector<ActiveConnCall> events;
  std::function<void()> duringEvent;
  std::function<void(TObject*, std::int32_t, TRasConnStatusA, const std::string&, const char*, int, const char*,
                     int, const char*, int)>
      onActive = [this](TObject* sender, std::int32_t handle, TRasConnStatusA status, const std::string& text,
                        const char* entry, int entryHigh, const char* type, int typeHigh, const char* device,
                        int deviceHigh) {
        events.push_back({sender, handle, status, text, std::string(entry, entry + entryHigh + 1),
                          std::string(type, type + typeHigh + 1), std::string(device, device + deviceHigh + 1),
                          entryHigh, typeHigh, deviceHigh});
        if (duringEvent) duringEvent();
      };

  std::vector<AsyncCall> asyncEvents;
  std::function<void(TObject*, std::int32_t, std::int32_t, const std::string&)> onAsync =
      [this](TObject* sender, std::int32_t state, std::int32_t error, const std::string& text) {
        asyncEvents.push_back({sender, state, error, text});
        if (duringEvent) duringEvent();
      };
};

TEST_F(DialUpComponent, StartsWithItsDefaultsAndADisabledOneMillisecondTimer) {
  EXPECT_EQ(dialUp->DialMode(), dmAsync);
  EXPECT_EQ(dialUp->Language(), English);
  EXPECT_EQ(dialUp->Entries()->Count(), 0);
  EXPECT_EQ(dialUp->DUNA()->Count(), 0);
  EXPECT_EQ(dialUp->Entry(), "");
  EXPECT_EQ(dialUp->DUNA_Key(), "");
  EXPECT_EQ(dialUp->BytesXmit() + dialUp->BytesRecv() + dialUp->ConnectionSpeed(), 0u);
  EXPECT_FALSE(dialUp->OnActiveConnection());
  EXPECT_FALSE(dialUp->OnAsyncEvent());
  EXPECT_FALSE(dialUp->Pending());

  ASSERT_EQ(dialUp->ComponentCount(), 1);
  EXPECT_EQ(dialUp->Components(0), dialUp->Timer());
  EXPECT_FALSE(dialUp->Timer()->Enabled());
  EXPECT_EQ(dialUp->Timer()->Interval(), 1u);
  EXPECT_TRUE(dialUp->Timer()->OnTimer());
  EXPECT_FALSE(backend.IsRunning(dialUp->Timer()));
  EXPECT_TRUE(fakes.modules.Calls().empty());  // no RAS library until first needed
}

// ---- ListActiveConnections

const FakeConnection kDialIn = {0x00C0FFEE, "Provedor Internet", "modem", "U.S. Robotics 56K Voice",
                                RASCS_Connected};

struct OneConnectionCase {
  const char* name;
  TLanguage language;
  std::int32_t state;
  std::uint32_t error;
  std::string statusString;
};

class DialUpOneConnection : public DialUpComponent, public ::testing::WithParamInterface<OneConnectionCase> {};

TEST_P(DialUpOneConnection, FiresOnceWithTheConnectionsRecordsAndStateText) {
  const OneConnectionCase& c = GetParam();
  FakeConnection connection = kDialIn;
  connection.state = c.state;
  connection.error = c.error;
  ras.connections = {connection};
  dialUp->SetLanguage(c.language);
  HandleConnections();

  EXPECT_EQ(dialUp->ListActiveConnections(), 0);

  ASSERT_EQ(events.size(), 1u);
  const ActiveConnCall& e = events[0];
  EXPECT_EQ(e.sender, dialUp);
  EXPECT_EQ(e.handle, 0x00C0FFEE);
  EXPECT_EQ(e.statusString, c.statusString);
  EXPECT_EQ(e.status.dwSize, 160u);
  EXPECT_EQ(e.status.rasconnstate, c.state);
  EXPECT_EQ(e.status.dwError, c.error);
  EXPECT_STREQ(e.status.szDeviceName, "U.S. Robotics 56K Voice");
  EXPECT_EQ(e.entryHigh, 256);
  EXPECT_EQ(e.typeHigh, 16);
  EXPECT_EQ(e.nameHigh, 128);
  EXPECT_EQ(UpToZero(e.entryName), "Provedor Internet");
  EXPECT_EQ(UpToZero(e.deviceType), "modem");
  EXPECT_EQ(UpToZero(e.deviceName), "U.S. Robotics 56K Voice");

  ASSERT_EQ(ras.enumCalls.size(), 1u);
  EXPECT_EQ(ras.enumCalls[0].cb, 41200u);
  EXPECT_EQ(ras.enumCalls[0].firstSize, 412u);
  ASSERT_EQ(ras.statusCalls.size(), 1u);
  EXPECT_EQ(ras.statusCalls[0].handle, 0x00C0FFEE);
  EXPECT_EQ(ras.errorCalls.size(), c.error ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , DialUpOneConnection,
    ::testing::ValuesIn(std::vector<OneConnectionCase>{
        {"ConnectedInPortuguese", Portuguese, RASCS_Connected, 0, "Conectado"},
        {"ConnectedInCzech", Czech, RASCS_Connected, 0, "Spojeno"},
        {"ConnectedInEnglish", English, RASCS_Connected, 0, "Connected"},
        {"ErrorTextWhateverTheState", Portuguese, RASCS_Connected, 678, "There is no answer."},
        {"UnlistedStateGivesEmptyText", Portuguese, 22, 0, ""},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialUpComponent, NoConnectionMeansNoStatusQueryTextOrEvent) {
  HandleConnections();
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_EQ(ras.enumCalls.size(), 1u);
  EXPECT_TRUE(ras.statusCalls.empty());
  EXPECT_TRUE(events.empty());
  // Only the enumeration was bound.
  EXPECT_EQ(fakes.modules.CountCalls(ModuleOp::GetProc), 2u);
}

TEST_F(DialUpComponent, ConnectionsShareOneStatusRecordNotClearedBetweenThem) {
  FakeConnection second = {0x42, "Trabalho", "isdn", "ISDN adapter", 4, 0, true};
  ras.connections = {kDialIn, second};
  dialUp->SetLanguage(Portuguese);
  HandleConnections();

  EXPECT_EQ(dialUp->ListActiveConnections(), 0);

  ASSERT_EQ(ras.statusCalls.size(), 2u);
  TRasConnStatusA fresh{};
  fresh.dwSize = 160;
  EXPECT_EQ(std::memcmp(&ras.statusCalls[0].before, &fresh, sizeof fresh), 0);
  EXPECT_EQ(ras.statusCalls[1].handle, 0x42);
  EXPECT_EQ(ras.statusCalls[1].before.rasconnstate, RASCS_Connected);  // left by the first query

  // The failed query is not noticed: the second connection reports the first's status.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].handle, 0x42);
  EXPECT_EQ(UpToZero(events[1].entryName), "Trabalho");
  EXPECT_EQ(events[1].status.rasconnstate, RASCS_Connected);
  EXPECT_EQ(events[1].statusString, "Conectado");
}

TEST_F(DialUpComponent, WithoutAHandlerEachStatusIsStillQueriedAndItsTextMade) {
  FakeConnection failing = kDialIn;
  failing.error = 678;
  ras.connections = {failing, {7, "Outro", "modem", "Modem", RASCS_Connected}};
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_EQ(ras.statusCalls.size(), 2u);
  ASSERT_EQ(ras.errorCalls.size(), 1u);
  EXPECT_EQ(ras.errorCalls[0].code, 678u);
}

TEST_F(DialUpComponent, AnEnumerationErrorIsReturnedWithoutAnyEvent) {
  struct Case {
    const char* name;
    int connections;
    std::uint32_t enumResult;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"more than a hundred connections", 101, 0, 603},
      {"the enumeration fails", 1, 632, 632},
  };
  HandleConnections();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ras.connections.clear();
    for (int i = 0; i < c.connections; ++i)
      ras.connections.push_back({i + 1, "Entrada " + std::to_string(i), "modem", "Modem", RASCS_Connected});
    ras.enumResult = c.enumResult;
    ras.enumCalls.clear();

    EXPECT_EQ(dialUp->ListActiveConnections(), c.expected);
    EXPECT_EQ(ras.enumCalls.size(), 1u);  // no second try with a larger array
    EXPECT_TRUE(ras.statusCalls.empty());
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(DialUpComponent, AHundredConnectionsEachFireTheirEvent) {
  for (int i = 0; i < 100; ++i)
    ras.connections.push_back({i + 1, "Entrada " + std::to_string(i), "modem", "Modem", RASCS_Connected});
  HandleConnections();
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  ASSERT_EQ(events.size(), 100u);
  EXPECT_EQ(events.back().handle, 100);
  EXPECT_EQ(UpToZero(events.back().entryName), "Entrada 99");
}

TEST_F(DialUpComponent, AHandlerThatRaisesEndsTheLoop) {
  ras.connections = {kDialIn, {2, "B", "modem", "Modem", RASCS_Connected}, {3, "C", "modem", "Modem", 0}};
  HandleConnections();
  duringEvent = [] { throw Exception("handler failed"); };
  try {
    dialUp->ListActiveConnections();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "handler failed");
  }
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(ras.statusCalls.size(), 1u);
}

TEST_F(DialUpComponent, BindingErrorsPassOutWithNoEvent) {
  struct Case {
    const char* name;
    const char* missingExport;
    const char* message;
  };
  const Case cases[] = {
      {"no status function", "RasGetConnectStatusA", "Function RasGetConnectStatusA not found!"},
      {"no error-text function", "RasGetErrorStringA", "Function RasGetErrorStringA not found!"},
  };
  FakeConnection failing = kDialIn;
  failing.error = 678;
  ras.connections = {failing};
  HandleConnections();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRasFunctions(*fakes.modules.Find("rasapi32.dll"));
    fakes.modules.Find("rasapi32.dll")->RemoveExport(c.missingExport);
    try {
      dialUp->ListActiveConnections();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(DialUpComponent, WithoutRasapiTheListRaisesEachTime) {
  fakes.modules.Find("rasapi32.dll")->FailToLoad();
  HandleConnections();
  for (int i = 0; i < 2; ++i) {
    try {
      dialUp->ListActiveConnections();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Error opening rasapi.dll");
    }
  }
  EXPECT_EQ(fakes.modules.CountCalls(ModuleOp::Load), 2u);
  EXPECT_FALSE(RasBound);
}

// ---- StateText

// The first and last state of each run of numbers, byte for byte (Czech in
// Windows-1250, English and Portuguese in Windows-1252): a table shifted
// against its numbers, or cut short, shows at an end. Hex escapes are split
// from a following hex digit ("\xE7" "ao").
struct StateTextRow {
  std::int32_t state;
  const char* english;
  const char* czech;
  const char* portuguese;
};
const StateTextRow kStateTextEnds[] = {
    {0, "Opening port", "Otev\xEDr\xE1 se port", "Abrindo a porta"},
    {21, "Logging on network", "P\xF8ipojuje se na s\xED\x9D", "Logando na rede"},
    {4096, "Interactive", "Interakce", "Modo Interativo"},
    {4099, "Password expired", "Platnost hesla vypr\x9A" "ela", "Senha inv\xE1lida"},
    {8192, "Connected", "Spojeno", "Conectado"},
    {8193, "Disconnected", "Rozpojeno", "Desconectado"},
};
const struct {
  TLanguage language;
  const char* StateTextRow::*text;
} kStateTextLanguages[] = {{English, &StateTextRow::english},
                           {Czech, &StateTextRow::czech},
                           {Portuguese, &StateTextRow::portuguese}};

TEST_F(DialUpComponent, StateTextsAtTheEndsOfEachRunOfStatesInTheThreeLanguages) {
  for (const auto& l : kStateTextLanguages) {
    dialUp->SetLanguage(l.language);
    for (const StateTextRow& row : kStateTextEnds) {
      SCOPED_TRACE(::testing::Message() << "language " << int(l.language) << ", state " << row.state);
      EXPECT_EQ(dialUp->StateText(row.state, 0), std::string(row.*l.text));
    }
  }
  EXPECT_TRUE(fakes.modules.Calls().empty());  // no RAS call without an error
}

// 28 states have a text in every language (84 texts): 0 to 21, 4096 to
// 4099, 8192 and 8193, and no state between or around them.
TEST_F(DialUpComponent, StateTextsExistInEveryLanguageForThe28StatesAndNoOther) {
  std::vector<std::int32_t> expected;
  for (std::int32_t s = 0; s <= 21; ++s) expected.push_back(s);
  for (std::int32_t s = 4096; s <= 4099; ++s) expected.push_back(s);
  expected.push_back(8192);
  expected.push_back(8193);
  for (const auto& l : kStateTextLanguages) {
    SCOPED_TRACE(::testing::Message() << "language " << int(l.language));
    dialUp->SetLanguage(l.language);
    std::vector<std::int32_t> found;
    for (std::int32_t s = -2; s < 8300; ++s) {
      if (!dialUp->StateText(s, 0).empty()) found.push_back(s);
    }
    EXPECT_EQ(found.size(), 28u);
    EXPECT_EQ(found, expected);
  }
}

TEST_F(DialUpComponent, StateTextOfAnUnlistedStateIsEmptyAndAnyOtherLanguageReadsEnglish) {
  struct Case {
    TLanguage language;
    std::int32_t state;
    std::string text;
  };
  const Case cases[] = {
      {static_cast<TLanguage>(3), RASCS_Connected, "Connected"},
      {static_cast<TLanguage>(-1), 0, "Opening port"},
      {English, -1, ""},
      {Portuguese, 22, ""},
      {Portuguese, 4095, ""},
      {Portuguese, 4100, ""},
      {Portuguese, 8191, ""},
      {Czech, 8194, ""},
      {English, 0x10000 + RASCS_Connected, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "language " << int(c.language) << ", state " << c.state);
    dialUp->SetLanguage(c.language);
    EXPECT_EQ(dialUp->StateText(c.state, 0), c.text);
  }
}

TEST_F(DialUpComponent, ErrorTextComesFromRasAndNeverFromBeyondTheBuffer) {
  struct Case {
    const char* name;
    std::int32_t error;
    std::string text;
  };
  const Case cases[] = {
      {"a known error", 678, "There is no answer."},
      {"the query fails", 1, ""},
      {"the library fills every byte", kRunawayErrorCode, std::string(101, 'x')},
  };
  dialUp->SetLanguage(Czech);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ras.errorCalls.clear();
    EXPECT_EQ(dialUp->StateText(RASCS_Connected, c.error), c.text);
    ASSERT_EQ(ras.errorCalls.size(), 1u);
    EXPECT_EQ(ras.errorCalls[0].code, static_cast<std::uint32_t>(c.error));
    EXPECT_EQ(ras.errorCalls[0].size, 100u);
  }
}

// ---- DeliverAsyncEvent

struct AsyncCase {
  const char* name;
  bool pending;
  bool handler;
  TLanguage language;
  std::int32_t error;
  std::vector<std::string> texts;  // of the events delivered
};

class DialUpAsync : public DialUpComponent, public ::testing::WithParamInterface<AsyncCase> {};

TEST_P(DialUpAsync, DeliveryDisablesTheTimerAndFiresOnlyWhatIsPending) {
  const AsyncCase& c = GetParam();
  dialUp->SetLanguage(c.language);
  if (c.handler) HandleAsync();
  if (c.pending)
    dialUp->Queue(RASCS_Connected, c.error);
  else
    dialUp->Forget();

  dialUp->DeliverAsyncEvent(nullptr);

  EXPECT_FALSE(dialUp->Timer()->Enabled());
  EXPECT_FALSE(dialUp->Pending());
  std::vector<std::string> texts;
  for (const AsyncCall& e : asyncEvents) {
    EXPECT_EQ(e.sender, dialUp);
    EXPECT_EQ(e.state, RASCS_Connected);
    EXPECT_EQ(e.error, c.error);
    texts.push_back(e.text);
  }
  EXPECT_EQ(texts, c.texts);
  if (texts.empty()) {
    EXPECT_TRUE(fakes.modules.Calls().empty());  // no text made, no RAS call
  }
}

INSTANTIATE_TEST_SUITE_P(, DialUpAsync,
                         ::testing::ValuesIn(std::vector<AsyncCase>{
                             {"NothingPending", false, true, Portuguese, 0, {}},
                             {"PendingWithoutHandler", true, false, Portuguese, 678, {}},
                             {"Portuguese", true, true, Portuguese, 0, {"Conectado"}},
                             {"Czech", true, true, Czech, 0, {"Spojeno"}},
                             {"English", true, true, English, 0, {"Connected"}},
                             {"ErrorText", true, true, English, 678, {"There is no answer."}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialUpComponent, TheTimerDeliversAQueuedEventOnce) {
  dialUp->SetLanguage(Portuguese);
  HandleAsync();
  dialUp->Queue(RASCS_Disconnected, 0);
  EXPECT_TRUE(backend.IsRunning(dialUp->Timer()));
  backend.AdvanceTime(1);
  ASSERT_EQ(asyncEvents.size(), 1u);
  EXPECT_EQ(asyncEvents[0].text, "Desconectado");
  EXPECT_EQ(asyncEvents[0].sender, dialUp);
  backend.AdvanceTime(100);
  EXPECT_EQ(asyncEvents.size(), 1u);
  EXPECT_FALSE(backend.IsRunning(dialUp->Timer()));
}

TEST_F(DialUpComponent, AHandlerThatRaisesLeavesTheEventPending) {
  HandleAsync();
  duringEvent = [] { throw Exception("handler failed"); };
  dialUp->Queue(RASCS_Connected, 0);
  EXPECT_THROW(dialUp->DeliverAsyncEvent(dialUp->Timer()), Exception);
  EXPECT_FALSE(dialUp->Timer()->Enabled());
  EXPECT_TRUE(dialUp->Pending());
}

TEST_F(DialUpComponent, ADescendantsDeliveryReceivesTheTimerTicks) {
  auto* descendant = new CountingDialUp(&app);
  descendant->SetOnAsyncEvent(TOnAsyncEvent::Of(&onAsync));
  descendant->Queue(RASCS_Connected, 0);
  backend.AdvanceTime(5);
  EXPECT_EQ(descendant->deliveries, 1);
  ASSERT_EQ(asyncEvents.size(), 1u);
  EXPECT_EQ(asyncEvents[0].sender, descendant);
  EXPECT_EQ(asyncEvents[0].text, "Connected");
}

}  // namespace
