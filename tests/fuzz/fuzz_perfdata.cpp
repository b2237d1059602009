// The NT performance-data walk over answers from outside. The first byte
// picks the mode:
//   bit 0 clear: the rest of the input is the answer to "906", as it is;
//   bit 0 set:   the input shapes a well-formed answer (objects, counters,
//                instances, values) and then overwrites header fields of it,
//                so the walk gets past the first checks and deep into it.
//   bit 1:       another read runs nested inside one of the message pumps;
//   bits 2-3:    the buffer starts 0-3 KB short, so it has to grow.
// The buffer always ends up exactly the answer's size, so AddressSanitizer
// sees any read past the delivered bytes. An untouched well-formed answer
// must give exactly the figures its values call for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"
#include "support/fakes/PerfDataBuilder.h"

namespace {

using winapi::fakes::PerfDataBuilder;
using winapi::fakes::PerfLayout;
namespace perf = winapi::fakes::perf;

// The input read front to back; zeros once it runs out.
class TInput {
 public:
  TInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::vector<std::uint8_t> Rest() {
    std::vector<std::uint8_t> rest(data_ + std::min(at_, size_), data_ + size_);
    at_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct TWorld {
  headless::THeadlessBackend backend;
  winapi::fakes::InstalledFakes fakes;
  TApplication app;
  TDialUp* dialUp = nullptr;
  TWorld() {
    fakes.system.SetPlatformId(winapi::kVerPlatformWin32Nt);
    dialUp = new TDialUp(&app);
  }
};

TWorld& World() {
  static TWorld* world = new TWorld;  // lives to the end of the process
  return *world;
}

// What a correct walk gives for an answer the builder laid out untouched.
struct TExpected {
  bool result = true;
  bool stopped = false;  // an object with more than 50 counters ended the walk
  std::uint32_t xmit = 0;
  std::uint32_t recv = 0;

  void Take(std::uint32_t title, std::uint64_t value) {
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (v < 0) return;
    if (title == 872) xmit = std::max(xmit, static_cast<std::uint32_t>(v));
    if (title == 874) recv = std::max(recv, static_cast<std::uint32_t>(v));
  }
};

std::uint32_t PickValue(TInput& in, std::uint32_t old, std::size_t answerSize) {
  switch (in.Byte() % 9) {
    case 0: return 0;
    case 1: return 0xFFFFFFFFu;
    case 2: return 0x7FFFFFFFu;
    case 3: return 0x80000000u;
    case 4: return static_cast<std::uint32_t>(answerSize);
    case 5: return old + static_cast<std::uint32_t>(static_cast<std::int8_t>(in.Byte()));
    case 6: return in.Byte();
    case 7: return static_cast<std::uint32_t>(answerSize) - in.Byte();
    default: return in.U32();
  }
}

// A well-formed answer shaped by the input, then up to 8 fields overwritten.
std::vector<std::uint8_t> Structured(TInput& in, TExpected& expected, bool& touched) {
  PerfDataBuilder b;
  const int objects = 1 + in.Byte() % 4;
  for (int n = 0; n < objects; ++n) {
    auto& object = b.AddObject(in.Byte() % 2 ? 906 : 2 + in.Byte());
    const std::uint8_t shape = in.Byte();
    const std::uint32_t counters = (shape & 0xF0) == 0xF0 ? 50 + (shape & 1) : shape % 6;
    std::vector<std::uint32_t> titles;
    for (std::uint32_t c = 0; c < counters; ++c) {
      const std::uint8_t kind = in.Byte();
      const std::uint32_t title = kind % 3 == 0 ? 872 : kind % 3 == 1 ? 874 : 870 + kind % 7;
      titles.push_back(title);
      object.AddCounter(title, 8 + 8 * c, (kind & 0x80) ? 8 : 4);
    }
    const auto values = [&] {
      winapi::fakes::CounterValues v;
      for (std::uint32_t c = 0; c < counters; ++c) v.push_back(in.U32() | static_cast<std::uint64_t>(in.Byte()) << 32);
      return v;
    };
    const int mode = in.Byte() % 4;
    std::vector<winapi::fakes::CounterValues> blocks;
    if (mode == 0) {
      blocks.push_back(values());
      object.SetNoInstances(blocks.back());
    } else if (mode >= 2) {
      const int instances = 1 + in.Byte() % 5;
      for (int i = 0; i < instances; ++i) {
        blocks.push_back(values());
        object.AddInstance(u"COM" + std::u16string(1, static_cast<char16_t>(u'1' + i)), blocks.back());
      }
    }  // mode 1: NumInstances 0, no block at all

    if (expected.stopped || counters == 0) continue;
    if (counters > 50) {
      expected.stopped = true;
      expected.result = false;
      continue;
    }
    for (const auto& block : blocks)
      for (std::uint32_t c = 0; c < counters; ++c) expected.Take(titles[c], block[c]);
  }
  if (in.Byte() % 4 == 0) b.SetSystemName(u"WORKSTATION");

  PerfLayout layout;
  std::vector<std::uint8_t> answer = b.Build(&layout);
  const int edits = in.Byte() % 9;
  for (int e = 0; e < edits && !in.Empty(); ++e) {
    touched = true;
    const auto& object = layout.objects[in.Byte() % layout.objects.size()];
    const std::uint8_t which = in.Byte();
    std::size_t at = 0;
    switch (in.Byte() % 6) {
      case 0: at = (which % 24) * 4; break;  // PERF_DATA_BLOCK
      case 1: at = object.start + (which % 16) * 4; break;
      case 2:
        if (object.counters.empty()) continue;
        at = object.counters[which % object.counters.size()] + (in.Byte() % 10) * 4;
        break;
      case 3:
        if (object.instances.empty()) continue;
        at = object.instances[which % object.instances.size()] + (in.Byte() % 6) * 4;
        break;
      case 4:
        if (object.blocks.empty()) continue;
        at = object.blocks[which % object.blocks.size()] + (in.Byte() % 8) * 4;
        break;
      default:
        answer.resize(in.U32() % (answer.size() + 1));
        continue;
    }
    if (at + 4 > answer.size()) continue;
    perf::Put32(answer, at, PickValue(in, perf::Get32(answer, at), answer.size()));
  }
  return answer;
}

[[noreturn]] void Fail(const char* what, std::uint32_t got, std::uint32_t want) {
  std::fprintf(stderr, "fuzz_perfdata: %s: got %u, want %u\n", what, got, want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWorld& world = World();
  TInput in(data, size);
  const std::uint8_t mode = in.Byte();

  TExpected expected;
  bool touched = false;
  const bool structured = mode & 1;
  std::vector<std::uint8_t> answer = structured ? Structured(in, expected, touched) : in.Rest();
  const int nestAt = (mode & 2) ? 1 + in.Byte() % 8 : 0;

  // The fake registry cannot deliver an empty block (it would copy from a
  // null pointer); an empty answer is short like any other below 100 bytes.
  if (answer.empty()) answer.push_back(0);
  winapi::fakes::ServePerfData(world.fakes.registry, answer);
  const auto exact = static_cast<std::int32_t>(answer.size());
  const std::int32_t shortBy = 1024 * ((mode >> 2) & 3);
  PerfBufferSize = exact > shortBy ? exact - shortBy : exact;

  int pumps = 0;
  world.backend.OnProcessMessages = [&] {
    if (++pumps == nestAt) world.dialUp->ReadStatistics();
  };
  world.dialUp->ResetStatistics();
  const bool result = world.dialUp->ReadStatistics();
  world.backend.OnProcessMessages = nullptr;
  world.fakes.registry.ClearCalls();

  // Only non-negative 32-bit signed values are ever taken.
  constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (world.dialUp->BytesXmit() > kMax) Fail("sent above 2^31-1", world.dialUp->BytesXmit(), kMax);
  if (world.dialUp->BytesRecv() > kMax) Fail("received above 2^31-1", world.dialUp->BytesRecv(), kMax);
  // The buffer grew a kilobyte at a time back to the answer's size.
  if (PerfBufferSize != exact) Fail("buffer size", static_cast<std::uint32_t>(PerfBufferSize), exact);
  if (structured && !touched) {
    if (result != expected.result) Fail("result", result, expected.result);
    if (world.dialUp->BytesXmit() != expected.xmit) Fail("sent", world.dialUp->BytesXmit(), expected.xmit);
    if (world.dialUp->BytesRecv() != expected.recv) Fail("received", world.dialUp->BytesRecv(), expected.recv);
  }
  return 0;
}
