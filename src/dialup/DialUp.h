// TDialUp: a non-visual component over Windows dial-up networking. It binds
// the RAS functions at run time, lists the active connections with a state
// text in English, Czech or Portuguese, finds the dial-up adapters and reads
// the link's byte counters (registry on Windows 9x, performance data on NT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dialup/RasRecords.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "winapi/WinApi.h"

// ---------------------------------------------------------------- binding

// Module-level state of the binding, one copy per process.
extern winapi::HModule RasModule;
extern bool RasBound;
extern bool RasFromRnaph;
// Size of the performance-data buffer: 0 until first used, then only grows.
extern std::int32_t PerfBufferSize;

// Finds a RAS function in "rasapi32.dll" (or, failing that, "rnaph.dll");
// raises Exception when the library or the function cannot be had.
winapi::FarProc BindRasFunction(const std::string& name);

std::uint32_t RasEnumConnectionsA(TRasConnA* connections, std::uint32_t* cb, std::uint32_t* count);
std::uint32_t RasGetConnectStatusA(std::int32_t connection, TRasConnStatusA* status);
std::uint32_t RasGetErrorStringA(std::uint32_t error, char* buffer, std::uint32_t size);
// Closes a connection; bound as the other three, so it comes from the same
// library (rnaph.dll on a Windows 95 without the RAS update).
std::uint32_t RasHangUpA(std::int32_t connection);
// Whether the bound library has RasHangUpA, binding it as a poll would
// where nothing is bound yet; false where RAS cannot be bound at all.
bool RasHangUpAvailable();

// The module's clean-up at program end: frees the library only when it is a
// bound "rnaph.dll".
void DialUpFinalization();
// Back to the state at program start (for tests).
void ResetDialUpModuleState();

// ---------------------------------------------------------------- component

enum TDialMode : std::uint8_t { dmAsync, dmSync };
enum TLanguage : std::uint8_t { English, Czech, Portuguese };

using TStandartEv = TEvent<void(TObject* Sender)>;
using TOnEntryGet = TEvent<void(TObject* Sender, char* EntryName, int EntryNameHigh)>;
using TOnNotConn = TEvent<void(TObject* Sender, std::int32_t ErrorCode, const std::string& ErrorMessage)>;
using TOnError = TEvent<void(TObject* Sender, std::int32_t ErrorCode, const std::string& ErrorMessage)>;
using TOnAsyncEvent =
    TEvent<void(TObject* Sender, std::int32_t State, std::int32_t Error, const std::string& MessageText)>;
using TOnActiveConn = TEvent<void(TObject* Sender, std::int32_t Handle, TRasConnStatusA Status,
                                  const std::string& StatusString, const char* EntryName, int EntryNameHigh,
                                  const char* DeviceType, int DeviceTypeHigh, const char* DeviceName,
                                  int DeviceNameHigh)>;

class TDialUp : public TComponent {
 public:
  explicit TDialUp(TComponent* AOwner);
  ~TDialUp() override;

  // Runs from AsyncTimer; virtual so a descendant's replacement gets the ticks.
  virtual void DeliverAsyncEvent(TObject* Sender);

  // Fires OnActiveConnection for each active connection; returns 0 or the
  // enumeration's error code.
  std::int32_t ListActiveConnections();
  std::string StateText(std::int32_t state, std::int32_t error);

  bool ScanAdapters();
  bool SwitchStatistics(bool Start, bool Rescan);
  bool ReadStatistics();
  void ResetStatistics();

  // ---- properties
  TDialMode DialMode() const { return FDialMode; }
  void SetDialMode(TDialMode value) { FDialMode = value; }
  TStringList* Entries() const { return FEntries; }
  const std::string& Entry() const { return FEntry; }
  void SetEntry(const std::string& value) { FEntry = value; }
  TLanguage Language() const { return FLanguage; }
  void SetLanguage(TLanguage value) { FLanguage = value; }
  const std::string& ServerIP() const { return FServerIP; }
  const std::string& ClientIP() const { return FClientIP; }
  TStringList* DUNA() const { return FDUNA; }
  const std::string& DUNA_Key() const { return FDUNA_Key; }
  void SetDUNA_Key(const std::string& value) { FDUNA_Key = value; }
  std::uint32_t BytesXmit() const { return FBytesXmit; }
  std::uint32_t BytesRecv() const { return FBytesRecv; }
  std::uint32_t ConnectionSpeed() const { return FConnectionSpeed; }

  const TOnEntryGet& OnEntryGet() const { return FOnEntryGet; }
  void SetOnEntryGet(TOnEntryGet value) { FOnEntryGet = value; }
  const TStandartEv& OnDialing() const { return FOnDialing; }
  void SetOnDialing(TStandartEv value) { FOnDialing = value; }
  const TStandartEv& OnConnect() const { return FOnConnect; }
  void SetOnConnect(TStandartEv value) { FOnConnect = value; }
  const TOnNotConn& OnNotConnected() const { return FOnNotConnected; }
  void SetOnNotConnected(TOnNotConn value) { FOnNotConnected = value; }
  const TOnAsyncEvent& OnAsyncEvent() const { return FOnAsyncEvent; }
  void SetOnAsyncEvent(TOnAsyncEvent value) { FOnAsyncEvent = value; }
  const TOnError& OnError() const { return FOnError; }
  void SetOnError(TOnError value) { FOnError = value; }
  const TOnActiveConn& OnActiveConnection() const { return FOnActiveConnection; }
  void SetOnActiveConnection(TOnActiveConn value) { FOnActiveConnection = value; }

 protected:
  bool ReadStatistics9x();
  bool ReadStatisticsNT();
  bool TouchStatistic(winapi::HKey key, const char* statistic);

  TStringList* FEntries = nullptr;
  TDialMode FDialMode = dmAsync;
  std::string FEntry;
  TLanguage FLanguage = English;
  std::string FServerIP;
  std::string FClientIP;
  TStringList* FDUNA = nullptr;
  std::string FDUNA_Key;
  TTimer* AsyncTimer = nullptr;
  std::uint32_t FBytesXmit = 0;
  std::uint32_t FBytesRecv = 0;
  std::uint32_t FConnectionSpeed = 0;
  std::uint32_t RawXmit = 0;
  std::uint32_t RawRecv = 0;
  std::uint32_t BaseXmit = 0;
  std::uint32_t BaseRecv = 0;
  TOnEntryGet FOnEntryGet;
  TStandartEv FOnDialing;
  TStandartEv FOnConnect;
  TOnNotConn FOnNotConnected;
  TOnAsyncEvent FOnAsyncEvent;
  TOnError FOnError;
  TOnActiveConn FOnActiveConnection;
  bool AsyncPending = false;
  std::int32_t AsyncError = 0;
  std::int32_t AsyncState = 0;

 private:
  void AsyncTimerTick(TObject* Sender) { DeliverAsyncEvent(Sender); }
};
