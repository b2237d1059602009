// The RAS API's records in the forms whose dwSize is 412 and 160: the 32-bit
// layouts, used in every build. The test RAS libraries share this header.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct TRasConnA {
  std::uint32_t dwSize;
  std::int32_t hrasconn;
  char szEntryName[257];
  char szDeviceType[17];
  char szDeviceName[129];
  char fill;
};

struct TRasConnStatusA {
  std::uint32_t dwSize;
  std::int32_t rasconnstate;
  std::uint32_t dwError;
  char szDeviceType[17];
  char szDeviceName[129];
  char fill[2];
};
#pragma pack(pop)

static_assert(sizeof(TRasConnA) == 412);
static_assert(offsetof(TRasConnA, hrasconn) == 4);
static_assert(offsetof(TRasConnA, szEntryName) == 8);
static_assert(offsetof(TRasConnA, szDeviceType) == 265);
static_assert(offsetof(TRasConnA, szDeviceName) == 282);
static_assert(sizeof(TRasConnStatusA) == 160);
static_assert(offsetof(TRasConnStatusA, rasconnstate) == 4);
static_assert(offsetof(TRasConnStatusA, dwError) == 8);
static_assert(offsetof(TRasConnStatusA, szDeviceType) == 12);
static_assert(offsetof(TRasConnStatusA, szDeviceName) == 29);

constexpr std::int32_t RASCS_Connected = 8192;
constexpr std::int32_t RASCS_Disconnected = 8193;

// The Windows API calling convention (only 32-bit x86 has a separate one).
#if defined(__i386__)
#define RASAPI __attribute__((stdcall))
#else
#define RASAPI
#endif

using TRasEnumConnectionsA = std::uint32_t(RASAPI*)(TRasConnA* connections, std::uint32_t* cb,
                                                    std::uint32_t* count);
using TRasGetConnectStatusA = std::uint32_t(RASAPI*)(std::int32_t connection, TRasConnStatusA* status);
using TRasGetErrorStringA = std::uint32_t(RASAPI*)(std::uint32_t error, char* buffer, std::uint32_t size);
using TRasHangUpA = std::uint32_t(RASAPI*)(std::int32_t connection);

