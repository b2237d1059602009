#include "support/fakes/PerfDataBuilder.h"

#include <algorithm>

#include "support/fakes/FakeRegistry.h"
#include "support/fakes/FoldCase.h"

namespace winapi::fakes {
namespace perf {

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace perf

namespace {

using perf::Put32;

void PutLE(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size && i < 8; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t PadTo8(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

std::u16string Utf16(std::wstring_view text) {
  std::u16string out;
  for (wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Appends the UTF-16 text with its zero, padded to 8 bytes; returns the
// unpadded length in bytes.
std::uint32_t AppendName(std::vector<std::uint8_t>& out, const std::u16string& name) {
  const std::size_t start = out.size();
  const std::size_t bytes = (name.size() + 1) * 2;
  out.resize(start + PadTo8(bytes), 0);
  for (std::size_t i = 0; i < name.size(); ++i) {
    out[start + 2 * i] = static_cast<std::uint8_t>(name[i]);
    out[start + 2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  return static_cast<std::uint32_t>(bytes);
}

// Fixed clock figures, so that answers compare byte for byte.
constexpr std::uint64_t kPerfFreq = 10'000'000;
constexpr std::uint64_t kPerfTime = 1'234'567'890'123;
constexpr std::uint64_t kPerfTime100nSec = 127'000'000'000'000'000;

}  // namespace

// ---------------------------------------------------------------- PerfObject

PerfObject& PerfObject::AddCounter(std::uint32_t titleIndex, std::uint32_t offset, std::uint32_t size,
                                   std::uint32_t type) {
  if (type == 0) type = size == 8 ? perf::kTypeLargeRawCount : perf::kTypeRawCount;
  counters_.push_back({titleIndex, offset, size, type});
  return *this;
}

PerfObject& PerfObject::SetNoInstances(CounterValues values) {
  noInstances_ = true;
  singleBlock_ = std::move(values);
  instances_.clear();
  return *this;
}

PerfObject& PerfObject::AddInstance(std::u16string_view name, CounterValues values, std::uint32_t parentTitleIndex,
                                    std::uint32_t parentInstance, std::int32_t uniqueId) {
  noInstances_ = false;
  instances_.push_back({std::u16string(name), std::move(values), parentTitleIndex, parentInstance, uniqueId});
  return *this;
}

PerfObject& PerfObject::AddInstance(std::wstring_view name, CounterValues values, std::uint32_t parentTitleIndex,
                                    std::uint32_t parentInstance, std::int32_t uniqueId) {
  return AddInstance(std::u16string_view(Utf16(name)), std::move(values), parentTitleIndex, parentInstance,
                     uniqueId);
}

PerfObject& PerfObject::SetField(std::size_t offset, std::uint32_t value) {
  overrides_.push_back({Where::Object, 0, offset, value});
  return *this;
}

PerfObject& PerfObject::SetCounterField(std::size_t counter, std::size_t offset, std::uint32_t value) {
  overrides_.push_back({Where::Counter, counter, offset, value});
  return *this;
}

PerfObject& PerfObject::SetInstanceField(std::size_t instance, std::size_t offset, std::uint32_t value) {
  overrides_.push_back({Where::Instance, instance, offset, value});
  return *this;
}

PerfObject& PerfObject::SetBlockField(std::size_t block, std::size_t offset, std::uint32_t value) {
  overrides_.push_back({Where::Block, block, offset, value});
  return *this;
}

// ---------------------------------------------------------------- PerfDataBuilder

PerfObject& PerfDataBuilder::AddObject(std::uint32_t titleIndex) {
  objects_.push_back(PerfObject(titleIndex));
  return objects_.back();
}

PerfDataBuilder& PerfDataBuilder::SetSystemName(std::u16string_view name) {
  systemName_ = name;
  return *this;
}

PerfDataBuilder& PerfDataBuilder::SetSystemName(std::wstring_view name) {
  systemName_ = Utf16(name);
  return *this;
}

PerfDataBuilder& PerfDataBuilder::SetField(std::size_t offset, std::uint32_t value) {
  overrides_.emplace_back(offset, value);
  return *this;
}

PerfDataBuilder& PerfDataBuilder::SetLength(std::size_t bytes) {
  length_ = bytes;
  lengthSet_ = true;
  return *this;
}

std::vector<std::uint8_t> PerfDataBuilder::Build(PerfLayout* layout) const {
  std::vector<std::uint8_t> out(perf::kBlockSize, 0);
  const char16_t signature[] = u"PERF";
  for (std::size_t i = 0; i < 4; ++i) PutLE(out, perf::kBlockSignature + 2 * i, signature[i], 2);
  Put32(out, perf::kBlockLittleEndian, 1);
  Put32(out, perf::kBlockVersion, 1);
  Put32(out, perf::kBlockRevision, 1);
  Put32(out, perf::kBlockNumObjectTypes, static_cast<std::uint32_t>(objects_.size()));
  Put32(out, perf::kBlockDefaultObject, objects_.empty() ? 0 : objects_.front().TitleIndex());
  // SYSTEMTIME of 5 January 2004, 21:07:33 (a Monday), in UTC.
  const std::uint16_t systemTime[8] = {2004, 1, 1, 5, 21, 7, 33, 0};
  for (std::size_t i = 0; i < 8; ++i) PutLE(out, perf::kBlockSystemTime + 2 * i, systemTime[i], 2);
  PutLE(out, perf::kBlockPerfTime, kPerfTime, 8);
  PutLE(out, perf::kBlockPerfFreq, kPerfFreq, 8);
  PutLE(out, perf::kBlockPerfTime100nSec, kPerfTime100nSec, 8);
  if (!systemName_.empty()) {
    Put32(out, perf::kBlockSystemNameOffset, static_cast<std::uint32_t>(out.size()));
    Put32(out, perf::kBlockSystemNameLength, AppendName(out, systemName_));
  }
  Put32(out, perf::kBlockHeaderLength, static_cast<std::uint32_t>(out.size()));

  PerfLayout where;
  for (const PerfObject& object : objects_) {
    PerfLayout::Object& at = where.objects.emplace_back();
    at.start = out.size();
    out.resize(at.start + perf::kObjectSize, 0);

    for (std::size_t i = 0; i < object.counters_.size(); ++i) {
      const PerfObject::Counter& counter = object.counters_[i];
      const std::size_t c = out.size();
      at.counters.push_back(c);
      out.resize(c + perf::kCounterDefinitionSize, 0);
      Put32(out, c + perf::kCounterByteLength, perf::kCounterDefinitionSize);
      Put32(out, c + perf::kCounterNameTitleIndex, counter.titleIndex);
      Put32(out, c + perf::kCounterHelpTitleIndex, counter.titleIndex + 1);
      Put32(out, c + perf::kCounterDetailLevel, perf::kDetailNovice);
      Put32(out, c + perf::kCounterType, counter.type);
      Put32(out, c + perf::kCounterSize, counter.size);
      Put32(out, c + perf::kCounterOffset, counter.offset);
    }

    // Every block of the object has the same length: room for the last counter.
    std::size_t blockLength = 4;
    for (const PerfObject::Counter& counter : object.counters_) {
      blockLength = std::max<std::size_t>(blockLength, std::size_t{counter.offset} + counter.size);
    }
    blockLength = PadTo8(blockLength);
    // A counter block: its ByteLength, then each counter's value at its offset.
    const auto appendBlock = [&](const CounterValues& values) {
      const std::size_t b = out.size();
      at.blocks.push_back(b);
      out.resize(b + blockLength, 0);
      Put32(out, b + perf::kCounterBlockByteLength, static_cast<std::uint32_t>(blockLength));
      for (std::size_t i = 0; i < object.counters_.size() && i < values.size(); ++i) {
        const PerfObject::Counter& counter = object.counters_[i];
        PutLE(out, b + counter.offset, values[i], counter.size);
      }
    };

    if (object.noInstances_) {
      appendBlock(object.singleBlock_);
    } else {
      for (const PerfObject::Instance& instance : object.instances_) {
        const std::size_t d = out.size();
        at.instances.push_back(d);
        out.resize(d + perf::kInstanceSize, 0);
        const std::uint32_t nameLength = AppendName(out, instance.name);
        Put32(out, d + perf::kInstanceByteLength, static_cast<std::uint32_t>(out.size() - d));
        Put32(out, d + perf::kInstanceParentObjectTitleIndex, instance.parentTitleIndex);
        Put32(out, d + perf::kInstanceParentObjectInstance, instance.parentInstance);
        Put32(out, d + perf::kInstanceUniqueId, static_cast<std::uint32_t>(instance.uniqueId));
        Put32(out, d + perf::kInstanceNameOffset, perf::kInstanceSize);
        Put32(out, d + perf::kInstanceNameLength, nameLength);
        appendBlock(instance.values);
      }
    }

    const std::size_t o = at.start;
    const auto counters = static_cast<std::uint32_t>(object.counters_.size());
    Put32(out, o + perf::kObjectTotalByteLength, static_cast<std::uint32_t>(out.size() - o));
    Put32(out, o + perf::kObjectDefinitionLength, perf::kObjectSize + counters * perf::kCounterDefinitionSize);
    Put32(out, o + perf::kObjectHeaderLength, perf::kObjectSize);
    Put32(out, o + perf::kObjectNameTitleIndex, object.titleIndex_);
    Put32(out, o + perf::kObjectHelpTitleIndex, object.titleIndex_ + 1);
    Put32(out, o + perf::kObjectDetailLevel, perf::kDetailNovice);
    Put32(out, o + perf::kObjectNumCounters, counters);
    Put32(out, o + perf::kObjectDefaultCounter, 0);
    Put32(out, o + perf::kObjectNumInstances,
          object.noInstances_ ? static_cast<std::uint32_t>(perf::kNoInstances)
                              : static_cast<std::uint32_t>(object.instances_.size()));
    Put32(out, o + perf::kObjectCodePage, 0);  // names are UTF-16
    PutLE(out, o + perf::kObjectPerfTime, kPerfTime, 8);
    PutLE(out, o + perf::kObjectPerfFreq, kPerfFreq, 8);
  }
  Put32(out, perf::kBlockTotalByteLength, static_cast<std::uint32_t>(out.size()));

  // The knobs come last, so they can break what the layout made consistent.
  for (const auto& [offset, value] : overrides_) Put32(out, offset, value);
  for (std::size_t n = 0; n < objects_.size(); ++n) {
    const PerfLayout::Object& at = where.objects[n];
    for (const PerfObject::Override& o : objects_[n].overrides_) {
      const std::vector<std::size_t>* starts = nullptr;
      switch (o.where) {
        case PerfObject::Where::Object: Put32(out, at.start + o.offset, o.value); continue;
        case PerfObject::Where::Counter: starts = &at.counters; break;
        case PerfObject::Where::Instance: starts = &at.instances; break;
        case PerfObject::Where::Block: starts = &at.blocks; break;
      }
      Put32(out, starts->at(o.index) + o.offset, o.value);
    }
  }
  if (lengthSet_) out.resize(length_, 0);
  if (layout) *layout = std::move(where);
  return out;
}

std::vector<std::uint8_t> BarePerfBlock() {
  PerfDataBuilder builder;
  builder.SetSystemName(u"PC");  // 6 bytes with its zero, padded to 8: 96 in all
  return builder.Build();
}

void ServePerfData(FakeRegistry& registry, std::vector<std::uint8_t> answer, const std::string& valueName) {
  registry.SetPerfSource([answer = std::move(answer), wanted = FoldCase(valueName),
                          bare = BarePerfBlock()](const std::string& name, std::uint32_t capacity) {
    return AnswerWithin(FoldCase(name) == wanted ? answer : bare, capacity);
  });
}

}  // namespace winapi::fakes
