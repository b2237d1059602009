#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fakes/PerfDataBuilder.h"

using namespace winapi::fakes;
using perf::Get32;

namespace {

std::uint64_t Get64(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Get32(b, at) | static_cast<std::uint64_t>(Get32(b, at + 4)) << 32;
}

std::u16string NameAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t bytes) {
  std::u16string name;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    const auto c = static_cast<char16_t>(b.at(at + i) | b.at(at + i + 1) << 8);
    if (c == 0) return name;
    name.push_back(c);
  }
  ADD_FAILURE() << "name without its zero at " << at;
  return name;
}

// A reader of the published format written from the format alone: every
// value of every counter, in order, as "object/instance/counter=value".
std::vector<std::string> Walk(const std::vector<std::uint8_t>& b) {
  std::vector<std::string> seen;
  std::size_t object = Get32(b, 24);
  for (std::uint32_t o = 0; o < Get32(b, 28); ++o) {
    const std::uint32_t numCounters = Get32(b, object + 32);
    const auto numInstances = static_cast<std::int32_t>(Get32(b, object + 40));
    std::vector<std::size_t> defs;
    std::size_t def = object + Get32(b, object + 8);
    for (std::uint32_t c = 0; c < numCounters; ++c) {
      defs.push_back(def);
      def += Get32(b, def);
    }
    std::size_t at = def;
    for (std::int32_t i = 0; i < (numInstances < 1 ? 1 : numInstances); ++i) {
      std::string instance = "-";
      if (numInstances >= 1) {
        const std::u16string name = NameAt(b, at + Get32(b, at + 16), Get32(b, at + 20));
        instance.assign(name.begin(), name.end());
        at += Get32(b, at);
      }
      for (std::size_t d : defs) {
        const std::size_t where = at + Get32(b, d + 36);
        const std::uint64_t value = Get32(b, d + 32) == 8 ? Get64(b, where) : Get32(b, where);
        seen.push_back(std::to_string(Get32(b, object + 12)) + "/" + instance + "/" + std::to_string(Get32(b, d + 4)) +
                       "=" + std::to_string(value));
      }
      at += Get32(b, at);
    }
    object += Get32(b, object);
  }
  return seen;
}

TEST(PerfDataBuilder, TheBareBlockIsTheOneWineAnswers) {
  const std::vector<std::uint8_t> b = BarePerfBlock();
  ASSERT_EQ(b.size(), 96u);
  EXPECT_EQ(std::memcmp(b.data(), "P\0E\0R\0F\0", 8), 0);
  EXPECT_EQ(Get32(b, 8), 1u);   // LittleEndian
  EXPECT_EQ(Get32(b, 12), 1u);  // Version
  EXPECT_EQ(Get32(b, 16), 1u);  // Revision
  EXPECT_EQ(Get32(b, 20), 96u); // TotalByteLength
  EXPECT_EQ(Get32(b, 24), 96u); // HeaderLength
  EXPECT_EQ(Get32(b, 28), 0u);  // NumObjectTypes
  EXPECT_EQ(Get32(b, 80), 6u);  // SystemNameLength
  EXPECT_EQ(Get32(b, 84), 88u); // SystemNameOffset
  EXPECT_EQ(NameAt(b, 88, 6), u"PC");
  EXPECT_NE(Get64(b, 64), 0u) << "PerfFreq";
}

TEST(PerfDataBuilder, LaysTheStructuresAtThePublishedOffsets) {
  PerfDataBuilder builder;
  PerfObject& ras = builder.AddObject(906);
  ras.AddCounter(872, 8).AddCounter(874, 16, 8);
  ras.AddInstance(L"COM1", {500, 0x1'0000'0007});
  PerfLayout layout;
  const std::vector<std::uint8_t> b = builder.Build(&layout);

  // No system name: the object follows the 88-byte header.
  EXPECT_EQ(Get32(b, 24), 88u);
  EXPECT_EQ(Get32(b, 28), 1u);
  EXPECT_EQ(Get32(b, 20), b.size());
  EXPECT_EQ(Get32(b, 32), 906u) << "DefaultObject";

  const std::size_t o = 88;
  ASSERT_EQ(layout.objects.at(0).start, o);
  EXPECT_EQ(Get32(b, o + 0), b.size() - o);   // TotalByteLength
  EXPECT_EQ(Get32(b, o + 4), 64u + 2 * 40);   // DefinitionLength
  EXPECT_EQ(Get32(b, o + 8), 64u);            // HeaderLength
  EXPECT_EQ(Get32(b, o + 12), 906u);          // ObjectNameTitleIndex
  EXPECT_EQ(Get32(b, o + 32), 2u);            // NumCounters
  EXPECT_EQ(Get32(b, o + 40), 1u);            // NumInstances
  EXPECT_EQ(Get32(b, o + 44), 0u);            // CodePage: UTF-16 names

  const std::size_t c2 = o + 64 + 40;
  EXPECT_EQ(layout.objects[0].counters, (std::vector<std::size_t>{o + 64, c2}));
  EXPECT_EQ(Get32(b, c2 + 0), 40u);      // ByteLength
  EXPECT_EQ(Get32(b, c2 + 4), 874u);     // CounterNameTitleIndex
  EXPECT_EQ(Get32(b, c2 + 28), perf::kTypeLargeRawCount);
  EXPECT_EQ(Get32(b, c2 + 32), 8u);      // CounterSize
  EXPECT_EQ(Get32(b, c2 + 36), 16u);     // CounterOffset

  const std::size_t i = c2 + 40;
  EXPECT_EQ(layout.objects[0].instances, std::vector<std::size_t>{i});
  EXPECT_EQ(Get32(b, i + 0), 24u + 16);  // "COM1" and its zero: 10 bytes, padded to 16
  EXPECT_EQ(Get32(b, i + 12), 0xFFFFFFFFu) << "no unique id";
  EXPECT_EQ(Get32(b, i + 16), 24u);      // NameOffset
  EXPECT_EQ(Get32(b, i + 20), 10u);      // NameLength
  EXPECT_EQ(NameAt(b, i + 24, 10), u"COM1");

  const std::size_t k = i + 40;
  EXPECT_EQ(layout.objects[0].blocks, std::vector<std::size_t>{k});
  EXPECT_EQ(Get32(b, k), 24u) << "room for the last counter, 16 + 8";
  EXPECT_EQ(Get32(b, k + 8), 500u);
  EXPECT_EQ(Get64(b, k + 16), 0x1'0000'0007u);
  EXPECT_EQ(b.size(), k + 24);
}

TEST(PerfDataBuilder, AReaderOfTheFormatFindsEveryValue) {
  PerfDataBuilder builder;
  builder.SetSystemName(L"DIALUP-PC");
  builder.AddObject(238).AddCounter(6, 4).SetNoInstances({42});
  PerfObject& ras = builder.AddObject(906);
  ras.AddCounter(872, 8).AddCounter(874, 12);
  ras.AddInstance(u"COM1", {500, 600});
  ras.AddInstance(u"Modem de alta velocidade", {1200, 0x80000000u});
  ras.AddInstance(u"X", {700, 3});
  builder.AddObject(910);  // an instanced object with no instance now
  builder.AddObject(920).SetNoInstances({});

  const std::vector<std::uint8_t> b = builder.Build();
  EXPECT_EQ(Get32(b, 24) % 8, 0u);
  EXPECT_EQ(Walk(b), (std::vector<std::string>{
                         "238/-/6=42",
                         "906/COM1/872=500",
                         "906/COM1/874=600",
                         "906/Modem de alta velocidade/872=1200",
                         "906/Modem de alta velocidade/874=2147483648",
                         "906/X/872=700",
                         "906/X/874=3",
                     }));
}

TEST(PerfDataBuilder, KnobsBreakOneFieldAndLeaveTheLayoutAlone) {
  PerfDataBuilder builder;
  PerfObject& ras = builder.AddObject(906);
  ras.AddCounter(872, 8);
  ras.AddInstance(L"A", {1});
  ras.AddInstance(L"B", {2});
  PerfLayout layout;
  const std::vector<std::uint8_t> good = builder.Build(&layout);

  builder.SetField(perf::kBlockNumObjectTypes, 7);
  ras.SetField(perf::kObjectNumCounters, 51);
  ras.SetCounterField(0, perf::kCounterByteLength, 0);
  ras.SetInstanceField(1, perf::kInstanceByteLength, 3);
  ras.SetBlockField(1, perf::kCounterBlockByteLength, 0xFFFFFFFF);
  const std::vector<std::uint8_t> bad = builder.Build();

  ASSERT_EQ(bad.size(), good.size());
  const auto& at = layout.objects[0];
  const std::pair<std::size_t, std::uint32_t> changed[] = {
      {perf::kBlockNumObjectTypes, 7},
      {at.start + perf::kObjectNumCounters, 51},
      {at.counters[0] + perf::kCounterByteLength, 0},
      {at.instances[1] + perf::kInstanceByteLength, 3},
      {at.blocks[1] + perf::kCounterBlockByteLength, 0xFFFFFFFF},
  };
  std::vector<std::uint8_t> expected = good;
  for (const auto& [offset, value] : changed) perf::Put32(expected, offset, value);
  EXPECT_EQ(bad, expected);
}

TEST(PerfDataBuilder, SetLengthCutsOrPadsButKeepsTheHeader) {
  PerfDataBuilder builder;
  builder.AddObject(906).AddCounter(872, 8).SetNoInstances({5});
  const std::vector<std::uint8_t> full = builder.Build();

  for (std::size_t length : {std::size_t{99}, std::size_t{100}, full.size() + 50}) {
    builder.SetLength(length);
    const std::vector<std::uint8_t> b = builder.Build();
    ASSERT_EQ(b.size(), length);
    EXPECT_EQ(Get32(b, perf::kBlockTotalByteLength), full.size());
    const std::size_t common = std::min(length, full.size());
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(common), full.begin()));
    for (std::size_t i = common; i < length; ++i) ASSERT_EQ(b[i], 0) << i;
  }
}

}  // namespace
