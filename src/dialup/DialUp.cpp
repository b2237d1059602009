// TDialUp's core: construction, the asynchronous event, the run-time RAS
// binding, the list of active connections and the state texts.
#include "dialup/DialUp.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "vcl/SysUtils.h"

// ---------------------------------------------------------------- binding

winapi::HModule RasModule = nullptr;
bool RasBound = false;
bool RasFromRnaph = false;

namespace {

winapi::FarProc Lookup(const std::string& name) {
  return winapi::Modules().GetProcAddress(RasModule, name.c_str());
}

[[noreturn]] void FunctionNotFound(const std::string& name) {
  throw Exception("Function " + name + " not found!");
}

}  // namespace

winapi::FarProc BindRasFunction(const std::string& name) {
  winapi::IModuleApi& modules = winapi::Modules();
  if (RasBound) {
    winapi::FarProc address = nullptr;
    if (RasFromRnaph) {
      address = Lookup(name);
    } else {
      address = Lookup(name + "A");
      if (address == nullptr) address = Lookup(name);
    }
    if (address == nullptr) FunctionNotFound(name);
    return address;
  }

  RasModule = modules.LoadLibraryA("rasapi32.dll");
  if (RasModule == nullptr) throw Exception("Error opening rasapi.dll");
  if (winapi::FarProc address = Lookup(name + "A")) {
    RasBound = true;
    return address;
  }
  if (winapi::FarProc address = Lookup(name)) {
    RasBound = true;
    return address;
  }

  // Windows 95 without the RAS update keeps the functions in rnaph.dll.
  RasModule = modules.LoadLibraryA("rnaph.dll");
  if (RasModule == nullptr) throw Exception("Error opening rnaph.dll");
  if (winapi::FarProc address = Lookup(name)) {
    RasBound = true;
    RasFromRnaph = true;
    return address;
  }
  FunctionNotFound(name);
}

// The wrappers look the function up at every call: only the library and the
// two flags are kept.
std::uint32_t RasEnumConnectionsA(TRasConnA* connections, std::uint32_t* cb, std::uint32_t* count) {
  auto function = reinterpret_cast<TRasEnumConnectionsA>(BindRasFunction("RasEnumConnectionsA"));
  return function(connections, cb, count);
}

std::uint32_t RasGetConnectStatusA(std::int32_t connection, TRasConnStatusA* status) {
  auto function = reinterpret_cast<TRasGetConnectStatusA>(BindRasFunction("RasGetConnectStatusA"));
  return function(connection, status);
}

std::uint32_t RasGetErrorStringA(std::uint32_t error, char* buffer, std::uint32_t size) {
  auto function = reinterpret_cast<TRasGetErrorStringA>(BindRasFunction("RasGetErrorStringA"));
  return function(error, buffer, size);
}

std::uint32_t RasHangUpA(std::int32_t connection) {
  auto function = reinterpret_cast<TRasHangUpA>(BindRasFunction("RasHangUpA"));
  return function(connection);
}

bool RasHangUpAvailable() {
  try {
    // The library a poll binds first: asking for RasHangUpA alone could
    // bind rnaph.dll for every function where rasapi32.dll lacks only it.
    if (!RasBound) BindRasFunction("RasEnumConnectionsA");
    BindRasFunction("RasHangUpA");
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void DialUpFinalization() {
  // A bound rasapi32.dll stays loaded until the process ends.
  if (RasBound && RasFromRnaph) winapi::Modules().FreeLibrary(RasModule);
}

void ResetDialUpModuleState() {
  RasModule = nullptr;
  RasBound = false;
  RasFromRnaph = false;
  PerfBufferSize = 0;
}

// ---------------------------------------------------------------- component

TDialUp::TDialUp(TComponent* AOwner) : TComponent(AOwner) {
  AsyncPending = false;
  FEntries = new TStringList;
  AsyncTimer = new TTimer(this);
  AsyncTimer->SetEnabled(false);
  AsyncTimer->SetInterval(1);
  AsyncTimer->SetOnTimer(MakeMethod<&TDialUp::AsyncTimerTick>(this));
  FDUNA = new TStringList;
  try {
    ScanAdapters();
  } catch (...) {
    // Only running out of memory gets here; the destructor will not run.
    delete FEntries;
    delete FDUNA;
    throw;
  }
}

TDialUp::~TDialUp() {
  delete FEntries;
  FEntries = nullptr;
  TComponent::Free(AsyncTimer);
  AsyncTimer = nullptr;
  delete FDUNA;
  FDUNA = nullptr;
}

void TDialUp::DeliverAsyncEvent(TObject*) {
  AsyncTimer->SetEnabled(false);
  if (!AsyncPending) return;
  if (FOnAsyncEvent) {
    const std::string text = StateText(AsyncState, AsyncError);
    FOnAsyncEvent(this, AsyncState, AsyncError, text);
  }
  AsyncPending = false;
}

// ---------------------------------------------------------------- connections

namespace {

constexpr int kConnectionCapacity = 100;

template <std::size_t N>
constexpr int HighIndex(const char (&)[N]) {
  return static_cast<int>(N) - 1;
}

}  // namespace

std::int32_t TDialUp::ListActiveConnections() {
  std::int32_t result = 0;

  // One status record for the whole call: a failed query leaves the previous
  // connection's status in it.
  TRasConnStatusA status;
  std::memset(&status, 0, sizeof status);
  status.dwSize = sizeof status;

  TRasConnA connections[kConnectionCapacity];
  connections[0].dwSize = sizeof(TRasConnA);
  std::uint32_t cb = sizeof connections;
  std::uint32_t count = 0;

  const std::uint32_t enumResult = RasEnumConnectionsA(connections, &cb, &count);
  if (enumResult != 0) return static_cast<std::int32_t>(enumResult);
  const auto listed = static_cast<std::int32_t>(count);
  if (listed <= 0) return 0;

  // A library that claims more than it could have written stays inside the array.
  const int reported = std::min(listed, kConnectionCapacity);
  for (int i = 0; i < reported; ++i) {
    const TRasConnA& connection = connections[i];
    RasGetConnectStatusA(connection.hrasconn, &status);
    const std::string text = StateText(status.rasconnstate, static_cast<std::int32_t>(status.dwError));
    if (FOnActiveConnection) {
      FOnActiveConnection(this, connection.hrasconn, status, text, connection.szEntryName,
                          HighIndex(connection.szEntryName), connection.szDeviceType,
                          HighIndex(connection.szDeviceType), connection.szDeviceName,
                          HighIndex(connection.szDeviceName));
    }
  }
  return result;
}

// ---------------------------------------------------------------- state texts

namespace {

struct StateTexts {
  std::int32_t state;
  const char* english;
  const char* czech;       // Windows-1250
  const char* portuguese;  // Windows-1252
};

// Hex escapes are split from a following hex digit ("\xE7" "ao"), or the
// compiler would read the digit as part of the escape.
constexpr StateTexts kStateTexts[] = {
    {0, "Opening port", "Otev\xEDr\xE1 se port", "Abrindo a porta"},
    {1, "Port opened", "Port otev\xF8" "en", "Porta aberta"},
    {2, "Connecting device", "Prob\xEDh\xE1 spojov\xE1n\xED", "Conectando componente"},
    {3, "Device connected", "Nav\xE1z\xE1no spojen\xED", "Componente conenctado"},
    {4, "All devices connected", "V\x9A" "echna za\xF8\xEDzen\xED spojena", "Todos componentes conectados"},
    {5, "Start authenticating", "Za\xE8\xEDnaj\xED se ov\xEC\xF8ovat u\x9Eivatelsk\xE9 informace",
     "Iniciando autentica\xE7" "ao"},
    {6, "Authentication: notify", "Ov\xEC\xF8" "en\xED: ozn\xE1men\xED", "Autentica\xE7" "ao: enviando"},
    {7, "Authentication: retry", "Ov\xEC\xF8" "en\xED: opakov\xE1n\xED", "Autentica\xE7" "ao: Reenviando"},
    {8, "Authentication: callback", "Ov\xEC\xF8" "en\xED: zp\xECtn\xE9 vol\xE1n\xED",
     "Autentica\xE7" "ao: Esperando"},
    {9, "Authentication: change password", "Ov\xEC\xF8" "en\xED: zm\xECna hesla",
     "Autentica\xE7" "ao: Senha incorreta"},
    {10, "Authentication: projecting", "Ov\xEC\xF8" "en\xED: n\xE1vrh", "Autentica\xE7" "ao: enviando"},
    {11, "Authentication: link speed", "Ov\xEC\xF8" "en\xED: spojovac\xED rychlost",
     "Autentica\xE7" "ao: Velocidade da linha"},
    {12, "Authentication: acknowledge", "Ov\xEC\xF8" "en\xED: potvrzen\xED", "Autentica\xE7" "ao: enviando"},
    {13, "Authentication: reauthenticate", "Ov\xEC\xF8" "en\xED: znovuov\xEC\xF8" "en\xED",
     "Autentica\xE7" "ao: Re-Autenticando"},
    {14, "Authenticated", "Ov\xEC\xF8" "eno", "Autenticado"},
    {15, "Preparing for callback", "P\xF8\xEDprava na zpetn\xE9 vol\xE1n\xED", "Preparando para callback"},
    {16, "Waiting for modem reset", "\xC8" "ek\xE1 se na reset modemu", "Esperando Reset do modem"},
    {17, "Waiting for callback", "\xC8" "ek\xE1 se na zp\xECtn\xE9 vol\xE1n\xED", "Esperando callback"},
    {18, "Projected", "Navrhnuto", "Enviando"},
    {19, "Start authentication", "Ov\xEC\xF8ov\xE1n\xED u\x9Eivatelsk\xFD" "ch informac\xED",
     "Autentica\xE7" "ao iniciada"},
    {20, "Callback complete", "Zpetn\xE9 vol\xE1n\xED hotovo", "Callback completo"},
    {21, "Logging on network", "P\xF8ipojuje se na s\xED\x9D", "Logando na rede"},
    {4096, "Interactive", "Interakce", "Modo Interativo"},
    {4097, "Retry Authentication", "Opakov\xE1n\xED ove\xF8" "en\xED", "Re-autenticar"},
    {4098, "Callback set by caller", "Zpe\xECtn\xE9 vol\xE1n\xED zvoleno u\x9Eivatelem",
     "Callback foi conf. pelo destino"},
    {4099, "Password expired", "Platnost hesla vypr\x9A" "ela", "Senha inv\xE1lida"},
    {8192, "Connected", "Spojeno", "Conectado"},
    {8193, "Disconnected", "Rozpojeno", "Desconectado"},
};
static_assert(std::size(kStateTexts) == 28);

constexpr std::uint32_t kErrorTextSize = 101;

}  // namespace

std::string TDialUp::StateText(std::int32_t state, std::int32_t error) {
  if (error != 0) {
    // Zeroed first: a failed query writes nothing and must read as empty text.
    char buffer[kErrorTextSize] = {};
    RasGetErrorStringA(static_cast<std::uint32_t>(error), buffer, kErrorTextSize - 1);
    return std::string(buffer, std::find(buffer, buffer + kErrorTextSize, '\0'));
  }
  const auto* row = std::find_if(std::begin(kStateTexts), std::end(kStateTexts),
                                 [state](const StateTexts& r) { return r.state == state; });
  if (row == std::end(kStateTexts)) return std::string();
  switch (FLanguage) {
    case Czech: return row->czech;
    case Portuguese: return row->portuguese;
    default: return row->english;
  }
}
