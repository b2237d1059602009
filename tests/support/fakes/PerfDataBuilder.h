// Builds the answers of HKEY_PERFORMANCE_DATA in the published layout
// (little-endian, the 32-bit structures): a PERF_DATA_BLOCK, then per object
// a PERF_OBJECT_TYPE, its PERF_COUNTER_DEFINITIONs and either one
// PERF_COUNTER_BLOCK or, per instance, a PERF_INSTANCE_DEFINITION with its
// UTF-16 name and a PERF_COUNTER_BLOCK. Every length is filled in; the
// knobs below then break any field on purpose.
//
//   PerfDataBuilder b;
//   auto& o = b.AddObject(906);
//   o.AddCounter(872, 8).AddCounter(874, 12);
//   o.AddInstance(L"COM1", {1200, 3400});
//   ServePerfData(registry, b.Build());
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winapi::fakes {

class FakeRegistry;

// Field offsets, in bytes from the start of each structure.
namespace perf {
// PERF_DATA_BLOCK
constexpr std::size_t kBlockSignature = 0;  // "PERF" in UTF-16
constexpr std::size_t kBlockLittleEndian = 8;
constexpr std::size_t kBlockVersion = 12;
constexpr std::size_t kBlockRevision = 16;
constexpr std::size_t kBlockTotalByteLength = 20;
constexpr std::size_t kBlockHeaderLength = 24;
constexpr std::size_t kBlockNumObjectTypes = 28;
constexpr std::size_t kBlockDefaultObject = 32;
constexpr std::size_t kBlockSystemTime = 36;  // SYSTEMTIME, 16 bytes
constexpr std::size_t kBlockPerfTime = 56;    // 64-bit from here on
constexpr std::size_t kBlockPerfFreq = 64;
constexpr std::size_t kBlockPerfTime100nSec = 72;
constexpr std::size_t kBlockSystemNameLength = 80;
constexpr std::size_t kBlockSystemNameOffset = 84;
constexpr std::size_t kBlockSize = 88;

// PERF_OBJECT_TYPE
constexpr std::size_t kObjectTotalByteLength = 0;
constexpr std::size_t kObjectDefinitionLength = 4;
constexpr std::size_t kObjectHeaderLength = 8;
constexpr std::size_t kObjectNameTitleIndex = 12;
constexpr std::size_t kObjectNameTitle = 16;
constexpr std::size_t kObjectHelpTitleIndex = 20;
constexpr std::size_t kObjectHelpTitle = 24;
constexpr std::size_t kObjectDetailLevel = 28;
constexpr std::size_t kObjectNumCounters = 32;
constexpr std::size_t kObjectDefaultCounter = 36;
constexpr std::size_t kObjectNumInstances = 40;
constexpr std::size_t kObjectCodePage = 44;
constexpr std::size_t kObjectPerfTime = 48;
constexpr std::size_t kObjectPerfFreq = 56;
constexpr std::size_t kObjectSize = 64;

// PERF_COUNTER_DEFINITION
constexpr std::size_t kCounterByteLength = 0;
constexpr std::size_t kCounterNameTitleIndex = 4;
constexpr std::size_t kCounterNameTitle = 8;
constexpr std::size_t kCounterHelpTitleIndex = 12;
constexpr std::size_t kCounterHelpTitle = 16;
constexpr std::size_t kCounterDefaultScale = 20;
constexpr std::size_t kCounterDetailLevel = 24;
constexpr std::size_t kCounterType = 28;
constexpr std::size_t kCounterSize = 32;
constexpr std::size_t kCounterOffset = 36;
constexpr std::size_t kCounterDefinitionSize = 40;

// PERF_INSTANCE_DEFINITION (the name follows, padded to 8 bytes)
constexpr std::size_t kInstanceByteLength = 0;
constexpr std::size_t kInstanceParentObjectTitleIndex = 4;
constexpr std::size_t kInstanceParentObjectInstance = 8;
constexpr std::size_t kInstanceUniqueId = 12;
constexpr std::size_t kInstanceNameOffset = 16;
constexpr std::size_t kInstanceNameLength = 20;
constexpr std::size_t kInstanceSize = 24;

// PERF_COUNTER_BLOCK (the counter values follow)
constexpr std::size_t kCounterBlockByteLength = 0;

constexpr std::int32_t kNoInstances = -1;
constexpr std::int32_t kNoUniqueId = -1;
constexpr std::uint32_t kDetailNovice = 100;
constexpr std::uint32_t kTypeRawCount = 0x00010000;       // 32-bit raw count
constexpr std::uint32_t kTypeLargeRawCount = 0x00010100;  // 64-bit raw count

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t offset);
void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
}  // namespace perf

// One value per counter, in the order the counters were added; each is
// written with its counter's size. Missing values are 0.
using CounterValues = std::vector<std::uint64_t>;

// Where the builder put each structure, in bytes from the start of the answer.
struct PerfLayout {
  struct Object {
    std::size_t start = 0;
    std::vector<std::size_t> counters;
    std::vector<std::size_t> instances;
    std::vector<std::size_t> blocks;  // per instance, or the object's single block
  };
  std::vector<Object> objects;
};

class PerfObject {
 public:
  // offset: where the value lies in a counter block (the block's own
  // ByteLength takes bytes 0-3). type 0 picks the raw count of that size.
  PerfObject& AddCounter(std::uint32_t titleIndex, std::uint32_t offset, std::uint32_t size = 4,
                         std::uint32_t type = 0);
  // PERF_NO_INSTANCES: one counter block right after the definitions.
  PerfObject& SetNoInstances(CounterValues values);
  PerfObject& AddInstance(std::u16string_view name, CounterValues values, std::uint32_t parentTitleIndex = 0,
                          std::uint32_t parentInstance = 0, std::int32_t uniqueId = perf::kNoUniqueId);
  PerfObject& AddInstance(std::wstring_view name, CounterValues values, std::uint32_t parentTitleIndex = 0,
                          std::uint32_t parentInstance = 0, std::int32_t uniqueId = perf::kNoUniqueId);
  // An object with neither has NumInstances 0 and nothing after its definitions.

  // Overrides of 32-bit fields, written after the layout is done.
  PerfObject& SetField(std::size_t offset, std::uint32_t value);
  PerfObject& SetCounterField(std::size_t counter, std::size_t offset, std::uint32_t value);
  PerfObject& SetInstanceField(std::size_t instance, std::size_t offset, std::uint32_t value);
  // block: the instance's index, or 0 for the single block.
  PerfObject& SetBlockField(std::size_t block, std::size_t offset, std::uint32_t value);

  std::uint32_t TitleIndex() const { return titleIndex_; }

 private:
  friend class PerfDataBuilder;
  explicit PerfObject(std::uint32_t titleIndex) : titleIndex_(titleIndex) {}

  struct Counter {
    std::uint32_t titleIndex, offset, size, type;
  };
  struct Instance {
    std::u16string name;
    CounterValues values;
    std::uint32_t parentTitleIndex, parentInstance;
    std::int32_t uniqueId;
  };
  enum class Where { Object, Counter, Instance, Block };
  struct Override {
    Where where;
    std::size_t index, offset;
    std::uint32_t value;
  };

  std::uint32_t titleIndex_;
  std::vector<Counter> counters_;
  bool noInstances_ = false;
  CounterValues singleBlock_;
  std::vector<Instance> instances_;
  std::vector<Override> overrides_;
};

class PerfDataBuilder {
 public:
  // The reference stays good while the builder lives.
  PerfObject& AddObject(std::uint32_t titleIndex);
  // The computer's name after the header (none by default).
  PerfDataBuilder& SetSystemName(std::u16string_view name);
  PerfDataBuilder& SetSystemName(std::wstring_view name);
  // Override of a 32-bit PERF_DATA_BLOCK field, written after the layout.
  PerfDataBuilder& SetField(std::size_t offset, std::uint32_t value);
  // Cut the answer to this many bytes, or pad it with zeros; the header's
  // lengths keep saying what was built.
  PerfDataBuilder& SetLength(std::size_t bytes);

  std::vector<std::uint8_t> Build(PerfLayout* layout = nullptr) const;

 private:
  std::deque<PerfObject> objects_;  // a deque keeps references to its items
  std::u16string systemName_;
  std::vector<std::pair<std::size_t, std::uint32_t>> overrides_;
  std::size_t length_ = 0;
  bool lengthSet_ = false;
};

// What Wine answers for any value: a 96-byte block with no object.
std::vector<std::uint8_t> BarePerfBlock();

// Makes the registry answer queries of valueName with this block (234 and
// size 0 while the buffer is smaller, as Wine does) and any other value
// with the bare block.
void ServePerfData(FakeRegistry& registry, std::vector<std::uint8_t> answer, const std::string& valueName = "906");

}  // namespace winapi::fakes
