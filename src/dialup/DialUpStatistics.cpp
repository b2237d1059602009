// Adapter scan and byte counters: the registry's dynamic data on Windows 9x,
// performance data on the NT family.
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

std::int32_t PerfBufferSize = 0;

namespace {

using winapi::HKey;

constexpr char kEnumPath[] = "System\\CurrentControlSet\\Control\\PerfStats\\Enum";
constexpr char kStartStatPath[] = "PerfStats\\StartStat";
constexpr char kStopStatPath[] = "PerfStats\\StopStat";
constexpr char kStatDataPath[] = "PerfStats\\StatData";

constexpr char kTotalBytesXmit[] = "TotalBytesXmit";
constexpr char kTotalBytesRecvd[] = "TotalBytesRecvd";
constexpr char kConnectSpeed[] = "ConnectSpeed";

// 32 characters and the NUL.
constexpr std::uint32_t kAdapterNameCapacity = 33;

// Title index of the object with the dial-up counters, and its two counters.
constexpr char kPerfObjectName[] = "906";
constexpr std::uint32_t kBytesTransmitted = 872;
constexpr std::uint32_t kBytesReceived = 874;
constexpr std::int32_t kFirstPerfBufferSize = 8192;
constexpr std::int32_t kPerfBufferStep = 1024;
constexpr std::uint32_t kShortestAnswer = 100;
constexpr std::uint32_t kMaxCounters = 50;

std::uint32_t PlatformId() { return winapi::System().PlatformId(); }

std::string StatisticName(const std::string& adapter, const char* statistic) {
  return adapter + "\\" + statistic;
}

// A key this module opened; closed by the destructor when the code did not
// close it itself, so no way out (an exception included) leaves it open.
class TOpenedKey {
 public:
  TOpenedKey() = default;
  TOpenedKey(const TOpenedKey&) = delete;
  TOpenedKey& operator=(const TOpenedKey&) = delete;
  ~TOpenedKey() { Close(); }

  bool Open(HKey root, const char* path, std::uint32_t access) {
    HKey key = 0;
    if (winapi::Registry().RegOpenKeyExA(root, path, 0, access, &key) != winapi::kErrorSuccess) return false;
    key_ = key;
    open_ = true;
    return true;
  }
  void Close() {
    if (!open_) return;
    open_ = false;
    winapi::Registry().RegCloseKey(key_);
  }
  HKey Handle() const { return key_; }

 private:
  HKey key_ = 0;
  bool open_ = false;
};

// new[] that fails the way the rest of the program reports exhausted memory.
std::unique_ptr<std::uint8_t[]> AllocateBlock(std::size_t size) {
  try {
    return std::make_unique_for_overwrite<std::uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// Reads a 4-byte value into `number`. The bytes land on the number's own
// little-endian bytes, so a shorter value replaces only its low bytes.
bool ReadNumber(HKey key, const std::string& name, std::uint32_t& number) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  std::uint32_t type = 0;
  std::uint32_t capacity = bytes.size();
  if (winapi::Registry().RegQueryValueExA(key, name.c_str(), &type, bytes.data(), &capacity) != winapi::kErrorSuccess)
    return false;
  number = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

// The delivered part of a performance-data answer. The answer comes from
// outside: every read is checked against the delivered bytes, with 64-bit
// positions so that no sum of 32-bit fields can wrap.
class TPerfAnswer {
 public:
  TPerfAnswer(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

  // The bytes [at, at + length) lie inside the answer.
  bool Holds(std::uint64_t at, std::uint64_t length) const { return at <= size_ && length <= size_ - at; }
  // Callers check Holds first.
  std::uint32_t U32(std::uint64_t at) const {
    const std::uint8_t* p = data_ + at;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::int32_t I32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
  // A structure of `fixed` bytes that says it is `length` bytes long lies
  // wholly inside the answer.
  bool HoldsStructure(std::uint64_t at, std::uint64_t fixed, std::uint32_t length) const {
    return Holds(at, fixed > length ? fixed : length);
  }

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
};

// The fields the walk uses, at their published offsets.
namespace field {
constexpr std::uint64_t kBlockHeaderLength = 24;
constexpr std::uint64_t kBlockNumObjectTypes = 28;

constexpr std::uint64_t kObjectSize = 64;  // PERF_OBJECT_TYPE
constexpr std::uint64_t kObjectTotalByteLength = 0;
constexpr std::uint64_t kObjectHeaderLength = 8;
constexpr std::uint64_t kObjectNumCounters = 32;
constexpr std::uint64_t kObjectNumInstances = 40;

constexpr std::uint64_t kCounterSize = 40;  // PERF_COUNTER_DEFINITION
constexpr std::uint64_t kCounterByteLength = 0;
constexpr std::uint64_t kCounterNameTitleIndex = 4;
constexpr std::uint64_t kCounterOffset = 36;

constexpr std::uint64_t kInstanceSize = 24;  // PERF_INSTANCE_DEFINITION
constexpr std::uint64_t kInstanceByteLength = 0;

constexpr std::uint64_t kBlockSize = 4;  // PERF_COUNTER_BLOCK
constexpr std::uint64_t kCounterBlockByteLength = 0;
}  // namespace field

// A counter definition as collected; copied out of the buffer so the
// counter blocks can be walked without going back to the definitions.
struct TCounterRef {
  std::uint32_t titleIndex;
  std::uint32_t offset;
};

}  // namespace

// ---------------------------------------------------------------- adapter scan

bool TDialUp::ScanAdapters() {
  if (PlatformId() != winapi::kVerPlatformWin32Windows) return false;
  FDUNA->Clear();

  TOpenedKey enumKey;
  TOpenedKey startStat;
  const bool opened = enumKey.Open(winapi::kHkeyLocalMachine, kEnumPath, winapi::kKeyRead) &&
                      startStat.Open(winapi::kHkeyDynData, kStartStatPath, winapi::kKeyRead);
  if (opened) {
    std::uint32_t count = 0;
    winapi::Registry().RegQueryInfoKeyA(enumKey.Handle(), &count);
    if (count > 0) {
      std::array<char, kAdapterNameCapacity> name{};
      for (std::uint32_t index = 0; index < count; ++index) {
        // A failed call leaves an empty name, which matches no statistic.
        name[0] = '\0';
        std::uint32_t capacity = kAdapterNameCapacity;
        // A name too long for the buffer is not an adapter we could read.
        if (winapi::Registry().RegEnumKeyExA(enumKey.Handle(), index, name.data(), &capacity) ==
            winapi::kErrorMoreData)
          continue;
        const std::string adapter(name.begin(), std::find(name.begin(), name.end(), '\0'));
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        if (winapi::Registry().RegQueryValueExA(startStat.Handle(), StatisticName(adapter, kConnectSpeed).c_str(),
                                                &type, nullptr, &size) == winapi::kErrorSuccess)
          FDUNA->Add(adapter);
      }
    }
  }
  enumKey.Close();
  startStat.Close();

  if (FDUNA->Count() > 0) FDUNA->Sort();
  return opened;
}

// ---------------------------------------------------------------- switch, read, reset

bool TDialUp::SwitchStatistics(bool Start, bool Rescan) {
  const std::uint32_t platform = PlatformId();
  if (platform == winapi::kVerPlatformWin32s) return false;
  if (platform != winapi::kVerPlatformWin32Windows) {
    const bool result = Start ? ReadStatisticsNT() : true;
    ResetStatistics();
    return result;
  }

  if (Rescan) {
    ScanAdapters();
    if (FDUNA->Count() == 0) return false;
    FDUNA_Key = FDUNA->Strings(0);
  }

  TOpenedKey key;
  if (!key.Open(winapi::kHkeyDynData, Start ? kStartStatPath : kStopStatPath, winapi::kKeyAllAccess)) return false;
  const bool touched = TouchStatistic(key.Handle(), kTotalBytesXmit) &&
                       TouchStatistic(key.Handle(), kTotalBytesRecvd) &&
                       TouchStatistic(key.Handle(), kConnectSpeed);
  key.Close();
  if (!touched) return false;

  const bool result = Start ? ReadStatistics9x() : true;
  ResetStatistics();
  return result;
}

// Reading the value under StartStat or StopStat is what switches the
// statistic on Windows 9x; the data itself is of no use.
bool TDialUp::TouchStatistic(winapi::HKey key, const char* statistic) {
  const std::string name = StatisticName(FDUNA_Key, statistic);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (winapi::Registry().RegQueryValueExA(key, name.c_str(), &type, nullptr, &size) != winapi::kErrorSuccess)
    return false;
  const std::unique_ptr<std::uint8_t[]> block = AllocateBlock(size);
  std::uint32_t capacity = size;
  return winapi::Registry().RegQueryValueExA(key, name.c_str(), &type, block.get(), &capacity) ==
         winapi::kErrorSuccess;
}

bool TDialUp::ReadStatistics() {
  const std::uint32_t platform = PlatformId();
  if (platform == winapi::kVerPlatformWin32s) return false;
  if (platform == winapi::kVerPlatformWin32Windows) return ReadStatistics9x();
  return ReadStatisticsNT();
}

bool TDialUp::ReadStatistics9x() {
  TOpenedKey key;
  if (!key.Open(winapi::kHkeyDynData, kStatDataPath, winapi::kKeyRead)) return false;
  std::uint32_t speed = 0;
  const bool read = ReadNumber(key.Handle(), StatisticName(FDUNA_Key, kTotalBytesXmit), RawXmit) &&
                    ReadNumber(key.Handle(), StatisticName(FDUNA_Key, kTotalBytesRecvd), RawRecv) &&
                    ReadNumber(key.Handle(), StatisticName(FDUNA_Key, kConnectSpeed), speed);
  key.Close();
  if (!read) return false;

  // The adapter's counters restarted: count from here, both directions.
  if (RawXmit < BaseXmit) ResetStatistics();
  if (RawRecv < BaseRecv) ResetStatistics();
  FConnectionSpeed = speed;
  FBytesXmit = RawXmit - BaseXmit;
  FBytesRecv = RawRecv - BaseRecv;
  return true;
}

void TDialUp::ResetStatistics() {
  BaseXmit = RawXmit;
  BaseRecv = RawRecv;
  FBytesXmit = 0;
  FBytesRecv = 0;
}

// Window messages run inside the walk, so another ReadStatistics may run
// nested in it. Everything the walk refers to is its own (the buffer, the
// positions, the collected definitions); it shares only the two properties,
// which it compares afresh each time and only raises, and PerfBufferSize,
// which it is done with before the first message runs.
bool TDialUp::ReadStatisticsNT() {
  if (PerfBufferSize == 0) PerfBufferSize = kFirstPerfBufferSize;
  auto capacity = static_cast<std::uint32_t>(PerfBufferSize);
  std::unique_ptr<std::uint8_t[]> buffer = AllocateBlock(capacity);
  std::uint32_t delivered = 0;
  for (;;) {
    std::uint32_t type = 0;
    delivered = capacity;
    const long answer = winapi::Registry().RegQueryValueExA(winapi::kHkeyPerformanceData, kPerfObjectName, &type,
                                                           buffer.get(), &delivered);
    if (answer == winapi::kErrorMoreData) {
      buffer.reset();
      // The size is a signed 32-bit figure; no buffer beyond it can be offered.
      if (PerfBufferSize > std::numeric_limits<std::int32_t>::max() - kPerfBufferStep) throw EOutOfMemory();
      PerfBufferSize += kPerfBufferStep;
      capacity = static_cast<std::uint32_t>(PerfBufferSize);
      buffer = AllocateBlock(capacity);
      continue;
    }
    // Any other failure leaves nothing valid in the buffer.
    if (answer != winapi::kErrorSuccess) return false;
    break;
  }
  if (delivered > capacity) delivered = capacity;
  if (delivered < kShortestAnswer) return false;

  const TPerfAnswer data(buffer.get(), delivered);
  const std::uint32_t numObjects = data.U32(field::kBlockNumObjectTypes);
  if (numObjects == 0) return false;

  std::array<TCounterRef, kMaxCounters> counters{};
  const std::uint32_t firstObject = data.U32(field::kBlockHeaderLength);
  if (firstObject == 0) return false;
  std::uint64_t object = firstObject;
  for (std::uint32_t n = 0; n < numObjects; ++n) {
    Application->ProcessMessages();

    if (!data.Holds(object, field::kObjectSize)) return false;
    const std::uint32_t objectLength = data.U32(object + field::kObjectTotalByteLength);
    if (objectLength == 0 || !data.HoldsStructure(object, field::kObjectSize, objectLength)) return false;
    const std::uint32_t numCounters = data.U32(object + field::kObjectNumCounters);
    const std::int32_t numInstances = data.I32(object + field::kObjectNumInstances);

    if (numCounters != 0) {
      const std::uint32_t headerLength = data.U32(object + field::kObjectHeaderLength);
      if (headerLength == 0) return false;
      std::uint64_t definition = object + headerLength;
      std::uint32_t collected = 0;
      for (std::uint32_t i = 1; i <= numCounters; ++i) {
        if (i > kMaxCounters) return false;
        if (!data.Holds(definition, field::kCounterSize)) return false;
        const std::uint32_t length = data.U32(definition + field::kCounterByteLength);
        if (length == 0 || !data.HoldsStructure(definition, field::kCounterSize, length)) return false;
        counters[collected++] = {data.U32(definition + field::kCounterNameTitleIndex),
                                 data.U32(definition + field::kCounterOffset)};
        definition += length;
        Application->ProcessMessages();
      }

      // NumInstances 0: instances are defined but none is present, so no
      // counter block follows the definitions.
      if (numInstances != 0) {
        const std::int32_t rounds = numInstances < 1 ? 1 : numInstances;
        std::uint64_t at = definition;
        for (std::int32_t r = 0; r < rounds; ++r) {
          if (numInstances >= 1) {
            if (!data.Holds(at, field::kInstanceSize)) return false;
            const std::uint32_t length = data.U32(at + field::kInstanceByteLength);
            if (length == 0 || !data.HoldsStructure(at, field::kInstanceSize, length)) return false;
            at += length;
          }
          if (!data.Holds(at, field::kBlockSize)) return false;
          const std::uint32_t blockLength = data.U32(at + field::kCounterBlockByteLength);
          if (blockLength == 0 || !data.HoldsStructure(at, field::kBlockSize, blockLength)) return false;
          for (std::uint32_t c = 0; c < collected; ++c) {
            const TCounterRef& counter = counters[c];
            if (counter.titleIndex != kBytesTransmitted && counter.titleIndex != kBytesReceived) continue;
            const std::uint64_t where = at + counter.offset;
            if (!data.Holds(where, 4)) return false;
            const std::int32_t value = data.I32(where);
            if (value < 0) continue;
            std::uint32_t& property = counter.titleIndex == kBytesTransmitted ? FBytesXmit : FBytesRecv;
            if (static_cast<std::uint32_t>(value) > property) property = static_cast<std::uint32_t>(value);
          }
          at += blockLength;
        }
      }
    }
    object += objectLength;
  }
  return true;
}
