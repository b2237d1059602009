// The adapter scan and the byte counters of TDialUp on the fake registry:
// Windows 9x dynamic data and NT performance data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialup/DialUp.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"
#include "support/fakes/PerfDataBuilder.h"

namespace {

using winapi::kHkeyDynData;
using winapi::kHkeyLocalMachine;
using winapi::fakes::PerfDataBuilder;
using winapi::fakes::PerfLayout;
using winapi::fakes::RegCall;
using winapi::fakes::RegOp;
using winapi::fakes::ServePerfData;
namespace perf = winapi::fakes::perf;

constexpr char kEnum[] = "System\\CurrentControlSet\\Control\\PerfStats\\Enum";
constexpr char kStartStat[] = "PerfStats\\StartStat";
constexpr char kStopStat[] = "PerfStats\\StopStat";
constexpr char kStatData[] = "PerfStats\\StatData";
constexpr const char* kStatistics[] = {"TotalBytesXmit", "TotalBytesRecvd", "ConnectSpeed"};

// Opens up the counters and baselines, which have no public face.
class TTestDialUp : public TDialUp {
 public:
  using TDialUp::TDialUp;
  using TDialUp::BaseRecv;
  using TDialUp::BaseXmit;
  using TDialUp::FBytesRecv;
  using TDialUp::FBytesXmit;
  using TDialUp::RawRecv;
  using TDialUp::RawXmit;
};

struct FreeComponent {
  void operator()(TComponent* c) const { TComponent::Free(c); }
};

class DialUpFixture : public ::testing::Test {
 public:
  DialUpFixture() { PerfBufferSize = 0; }
  ~DialUpFixture() override {
    dialUp.reset();
    PerfBufferSize = 0;
  }

  // The constructor scans, so the platform and the registry come first.
  void Create(std::uint32_t platform) {
    fakes.system.SetPlatformId(platform);
    dialUp.reset(new TTestDialUp(nullptr));
  }

  winapi::fakes::FakeRegistry& registry() { return fakes.registry; }

  // Each registry call as "RegOpenKeyExA(HKDD\PerfStats\StatData, access 0x20019) = 0".
  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    for (const RegCall& call : fakes.registry.Calls()) {
      std::ostringstream line;
      line << call;
      lines.push_back(line.str());
    }
    return lines;
  }

  std::vector<std::string> Duna() const { return dialUp->DUNA()->Items(); }

  headless::THeadlessBackend backend;
  winapi::fakes::InstalledFakes fakes;
  TApplication app;
  std::unique_ptr<TTestDialUp, FreeComponent> dialUp;
};

// ================================================================ Windows 9x

class Win9xFixture : public DialUpFixture {
 public:
  Win9xFixture() {
    registry().CreateKey(kHkeyLocalMachine, kEnum);
    registry().CreateKey(kHkeyDynData, kStartStat);
    registry().CreateKey(kHkeyDynData, kStopStat);
    registry().CreateKey(kHkeyDynData, kStatData);
  }

  // A statistics source; a dial-up adapter has the three statistics under
  // StartStat and StopStat.
  void AddSource(const std::string& key, bool dialUpAdapter = true) {
    registry().CreateKey(kHkeyLocalMachine, std::string(kEnum) + "\\" + key);
    if (!dialUpAdapter) return;
    for (const char* statistic : kStatistics) {
      registry().SetDword(kHkeyDynData, kStartStat, key + "\\" + statistic, 0);
      registry().SetDword(kHkeyDynData, kStopStat, key + "\\" + statistic, 0);
    }
  }
  void SetFigures(const std::string& key, std::uint32_t xmit, std::uint32_t recv, std::uint32_t speed) {
    registry().SetDword(kHkeyDynData, kStatData, key + "\\TotalBytesXmit", xmit);
    registry().SetDword(kHkeyDynData, kStatData, key + "\\TotalBytesRecvd", recv);
    registry().SetDword(kHkeyDynData, kStatData, key + "\\ConnectSpeed", speed);
  }
  // One adapter, switched on, counting from a known state.
  void CreateWithModem() {
    AddSource("Modem1");
    SetFigures("Modem1", 1000, 250, 28800);
    Create(winapi::kVerPlatformWin32Windows);
    dialUp->SetDUNA_Key("Modem1");
  }
  void SetCounters(std::uint32_t rawX, std::uint32_t rawR, std::uint32_t baseX, std::uint32_t baseR,
                   std::uint32_t bytesX, std::uint32_t bytesR) {
    dialUp->RawXmit = rawX;
    dialUp->RawRecv = rawR;
    dialUp->BaseXmit = baseX;
    dialUp->BaseRecv = baseR;
    dialUp->FBytesXmit = bytesX;
    dialUp->FBytesRecv = bytesR;
  }
};

using AdapterScan = Win9xFixture;

TEST_F(AdapterScan, TheConstructorListsTheDialUpAdaptersWithTheRegistryCallsInOrder) {
  AddSource("modem2");
  AddSource("0000", false);  // a network card: no ConnectSpeed statistic
  AddSource("Modem1");
  Create(winapi::kVerPlatformWin32Windows);

  EXPECT_EQ(Duna(), (std::vector<std::string>{"Modem1", "modem2"}));
  EXPECT_EQ(dialUp->DUNA_Key(), "");
  const std::string e = "HKLM\\System\\CurrentControlSet\\Control\\PerfStats\\Enum";
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "RegOpenKeyExA(" + e + ", access 0x20019) = 0",
                         "RegOpenKeyExA(HKDD\\PerfStats\\StartStat, access 0x20019) = 0",
                         "RegQueryInfoKeyA(" + e + ") = 0",
                         "RegEnumKeyExA(" + e + ", index 0, capacity 33) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"0000\\ConnectSpeed\") = 2",
                         "RegEnumKeyExA(" + e + ", index 1, capacity 33) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\ConnectSpeed\") = 0",
                         "RegEnumKeyExA(" + e + ", index 2, capacity 33) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"modem2\\ConnectSpeed\") = 0",
                         "RegCloseKey(" + e + ") = 0",
                         "RegCloseKey(HKDD\\PerfStats\\StartStat) = 0",
                     }));
}

// The fake enumerates in folded order already; a locale with its own rule
// shows that the list is sorted by the user's locale.
TEST_F(AdapterScan, SortsByTheUserLocale) {
  struct ReverseLocale : IRegionalSettings {
    headless::TTestRegionalSettings* base;
    TFormatSettings Read() override { return base->Read(); }
    int CompareText(const std::string& a, const std::string& b) override { return base->CompareText(b, a); }
  } reverse;
  reverse.base = &backend.Regional;
  IRegionalSettings* previous = SetRegionalSettings(&reverse);
  AddSource("Modem1");
  AddSource("modem2");
  AddSource("MODEM3");
  Create(winapi::kVerPlatformWin32Windows);
  SetRegionalSettings(previous);
  EXPECT_EQ(Duna(), (std::vector<std::string>{"MODEM3", "modem2", "Modem1"}));
}

TEST_F(AdapterScan, NamesLongerThan32CharactersAreSkipped) {
  const std::string longest(32, 'a');
  const std::string tooLong = "b" + std::string(32, 'x');
  AddSource(longest);
  AddSource(tooLong);
  AddSource("c");
  Create(winapi::kVerPlatformWin32Windows);
  EXPECT_EQ(Duna(), (std::vector<std::string>{longest, "c"}));
}

TEST_F(AdapterScan, ASecondScanReplacesTheList) {
  AddSource("Modem1");
  AddSource("Modem2");
  Create(winapi::kVerPlatformWin32Windows);
  ASSERT_EQ(Duna(), (std::vector<std::string>{"Modem1", "Modem2"}));

  registry().RemoveValue(kHkeyDynData, kStartStat, "Modem1\\ConnectSpeed");
  AddSource("ISDN");
  EXPECT_TRUE(dialUp->ScanAdapters());
  EXPECT_EQ(Duna(), (std::vector<std::string>{"ISDN", "Modem2"}));
}

struct ScanFailure {
  const char* name;
  std::function<void(winapi::fakes::FakeRegistry&)> breakIt;
  bool result;
};
void PrintTo(const ScanFailure& c, std::ostream* out) { *out << c.name; }

class AdapterScanFailure : public Win9xFixture, public ::testing::WithParamInterface<ScanFailure> {};

TEST_P(AdapterScanFailure, EmptiesTheListAndClosesWhatItOpened) {
  AddSource("Modem1");
  AddSource("Modem2");
  Create(winapi::kVerPlatformWin32Windows);
  ASSERT_EQ(dialUp->DUNA()->Count(), 2);
  GetParam().breakIt(registry());
  EXPECT_EQ(dialUp->ScanAdapters(), GetParam().result);
  EXPECT_EQ(dialUp->DUNA()->Count(), 0);
  EXPECT_EQ(registry().OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterScanFailure,
    ::testing::Values(
        ScanFailure{"EnumCannotBeOpened", [](auto& r) { r.FailNext(RegOp::Open, 2); }, false},
        ScanFailure{"StartStatCannotBeOpened",
                    [](auto& r) { r.DenyAccess(kHkeyDynData, kStartStat, winapi::kKeyRead); }, false},
        ScanFailure{"SubkeyCountFails", [](auto& r) { r.FailNext(RegOp::QueryInfo, 5); }, true},
        ScanFailure{"NoConnectSpeedStatistic",
                    [](auto& r) {
                      r.RemoveValue(kHkeyDynData, kStartStat, "Modem1\\ConnectSpeed");
                      r.RemoveValue(kHkeyDynData, kStartStat, "Modem2\\ConnectSpeed");
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterScan, OnlyWindows9xScans) {
  for (std::uint32_t platform : {0u, 2u, 3u}) {
    SCOPED_TRACE(platform);
    AddSource("Modem1");
    Create(platform);
    EXPECT_EQ(dialUp->DUNA()->Count(), 0);
    dialUp->DUNA()->Add("kept");
    EXPECT_FALSE(dialUp->ScanAdapters());
    EXPECT_EQ(Duna(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(registry().Calls().empty());
  }
}

using Win9xStatistics = Win9xFixture;

TEST_F(Win9xStatistics, StartWithRescanTakesTheFirstAdapterTouchesTheStatisticsAndReads) {
  AddSource("modem2");
  AddSource("Modem1");
  // Values of any type and size: each is read whole into a block of its size.
  registry().SetValue(kHkeyDynData, kStartStat, "Modem1\\TotalBytesRecvd", winapi::kRegBinary,
                      std::vector<std::uint8_t>(9, 0xAB));
  registry().SetString(kHkeyDynData, kStartStat, "Modem1\\ConnectSpeed", "on");
  SetFigures("Modem1", 5000, 7000, 33600);
  Create(winapi::kVerPlatformWin32Windows);
  registry().ClearCalls();

  EXPECT_TRUE(dialUp->SwitchStatistics(true, true));

  EXPECT_EQ(dialUp->DUNA_Key(), "Modem1");
  EXPECT_EQ(dialUp->BytesXmit(), 0u);
  EXPECT_EQ(dialUp->BytesRecv(), 0u);
  EXPECT_EQ(dialUp->ConnectionSpeed(), 33600u);
  EXPECT_EQ(dialUp->BaseXmit, 5000u);
  EXPECT_EQ(dialUp->BaseRecv, 7000u);
  std::vector<std::string> trace = Trace();
  trace.erase(trace.begin(), trace.begin() + 9);  // the rescan, seen above
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "RegOpenKeyExA(HKDD\\PerfStats\\StartStat, access 0xf003f) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesXmit\") = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesXmit\", capacity 4) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesRecvd\") = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesRecvd\", capacity 9) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\ConnectSpeed\") = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\ConnectSpeed\", capacity 3) = 0",
                       "RegCloseKey(HKDD\\PerfStats\\StartStat) = 0",
                       "RegOpenKeyExA(HKDD\\PerfStats\\StatData, access 0x20019) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StatData, \"Modem1\\TotalBytesXmit\", capacity 4) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StatData, \"Modem1\\TotalBytesRecvd\", capacity 4) = 0",
                       "RegQueryValueExA(HKDD\\PerfStats\\StatData, \"Modem1\\ConnectSpeed\", capacity 4) = 0",
                       "RegCloseKey(HKDD\\PerfStats\\StatData) = 0",
                   }));
}

TEST_F(Win9xStatistics, StopReadsStopStatOnlyAndResets) {
  CreateWithModem();
  SetCounters(900, 800, 100, 200, 800, 600);
  registry().ClearCalls();

  EXPECT_TRUE(dialUp->SwitchStatistics(false, false));

  EXPECT_EQ(dialUp->DUNA_Key(), "Modem1");
  EXPECT_EQ(dialUp->BytesXmit(), 0u);
  EXPECT_EQ(dialUp->BytesRecv(), 0u);
  EXPECT_EQ(dialUp->BaseXmit, 900u);
  EXPECT_EQ(dialUp->BaseRecv, 800u);
  EXPECT_EQ(dialUp->ConnectionSpeed(), 0u);
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "RegOpenKeyExA(HKDD\\PerfStats\\StopStat, access 0xf003f) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\TotalBytesXmit\") = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\TotalBytesXmit\", capacity 4) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\TotalBytesRecvd\") = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\TotalBytesRecvd\", capacity 4) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\ConnectSpeed\") = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StopStat, \"Modem1\\ConnectSpeed\", capacity 4) = 0",
                         "RegCloseKey(HKDD\\PerfStats\\StopStat) = 0",
                     }));
}

struct SwitchFailure {
  const char* name;
  std::function<void(winapi::fakes::FakeRegistry&)> arrange;
  bool rescan;
  int switchKeyOpens;  // attempts to open StartStat for the switch
  bool reset;          // the baseline was taken all the same
};
void PrintTo(const SwitchFailure& c, std::ostream* out) { *out << c.name; }

class Win9xStatisticsSwitchFailure : public Win9xFixture, public ::testing::WithParamInterface<SwitchFailure> {};

TEST_P(Win9xStatisticsSwitchFailure, ReturnsFalseKeepsTheAdapterAndLeavesNoKeyOpen) {
  CreateWithModem();
  dialUp->SetDUNA_Key(GetParam().rescan ? "Before" : "Modem1");
  const std::string keyBefore = dialUp->DUNA_Key();
  SetCounters(900, 800, 100, 200, 800, 600);
  GetParam().arrange(registry());

  EXPECT_FALSE(dialUp->SwitchStatistics(true, GetParam().rescan));

  EXPECT_EQ(dialUp->DUNA_Key(), keyBefore);
  const bool reset = GetParam().reset;
  EXPECT_EQ(dialUp->BytesXmit(), reset ? 0u : 800u);
  EXPECT_EQ(dialUp->BytesRecv(), reset ? 0u : 600u);
  EXPECT_EQ(dialUp->BaseXmit, reset ? 1000u : 100u);
  EXPECT_EQ(dialUp->ConnectionSpeed(), 0u);
  EXPECT_EQ(registry().OpenHandles(), 0u);
  const auto& calls = registry().Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const RegCall& c) { return c.op == RegOp::Open && c.access == winapi::kKeyAllAccess; }),
            GetParam().switchKeyOpens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win9xStatisticsSwitchFailure,
    ::testing::Values(
        SwitchFailure{"RescanFindsNoAdapter",
                      [](auto& r) { r.RemoveValue(kHkeyDynData, kStartStat, "Modem1\\ConnectSpeed"); }, true, 0, false},
        SwitchFailure{"StartStatCannotBeOpened",
                      [](auto& r) { r.DenyAccess(kHkeyDynData, kStartStat, winapi::kKeyAllAccess); }, false, 1, false},
        SwitchFailure{"AStatisticIsMissing",
                      [](auto& r) { r.RemoveValue(kHkeyDynData, kStartStat, "Modem1\\TotalBytesRecvd"); }, false, 1,
                      false},
        SwitchFailure{"TheReadAfterTheStartFails",
                      [](auto& r) { r.RemoveValue(kHkeyDynData, kStatData, "Modem1\\ConnectSpeed"); }, false, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win9xStatistics, AMissingStatisticStopsTheTouchesThatFollowIt) {
  CreateWithModem();
  registry().RemoveValue(kHkeyDynData, kStartStat, "Modem1\\TotalBytesRecvd");
  registry().ClearCalls();
  EXPECT_FALSE(dialUp->SwitchStatistics(true, false));
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "RegOpenKeyExA(HKDD\\PerfStats\\StartStat, access 0xf003f) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesXmit\") = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesXmit\", capacity 4) = 0",
                         "RegQueryValueExA(HKDD\\PerfStats\\StartStat, \"Modem1\\TotalBytesRecvd\") = 2",
                         "RegCloseKey(HKDD\\PerfStats\\StartStat) = 0",
                     }));
}

// The data read raises: the block and the key are given back all the same
// (LeakSanitizer checks the block at exit).
TEST_F(Win9xStatistics, ATouchThatRaisesFreesItsBlockAndClosesTheKey) {
  CreateWithModem();
  int queries = 0;
  registry().OnQueryValue([&](winapi::HKey, const std::string&, const std::string&) {
    if (++queries == 2) throw std::runtime_error("registry gone");
  });
  EXPECT_THROW(dialUp->SwitchStatistics(true, false), std::runtime_error);
  EXPECT_EQ(registry().OpenHandles(), 0u);
}

TEST_F(Win9xStatistics, ReadingSubtractsTheBaselines) {
  struct Case {
    const char* name;
    std::uint32_t baseX, baseR;      // before
    std::uint32_t rawX, rawR;        // in the registry
    std::uint32_t bytesX, bytesR;    // after
    std::uint32_t newBaseX, newBaseR;
  };
  const Case cases[] = {
      {"counting", 400, 200, 1000, 250, 600, 50, 400, 200},
      {"equal to the baselines", 1000, 250, 1000, 250, 0, 0, 1000, 250},
      {"received fell below its baseline", 400, 300, 1500, 100, 0, 0, 1500, 100},
      {"sent fell below its baseline", 2000, 200, 1500, 900, 0, 0, 1500, 900},
      {"top of the range", 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 1, 0},
  };
  CreateWithModem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCounters(0, 0, c.baseX, c.baseR, 7, 7);
    SetFigures("Modem1", c.rawX, c.rawR, 57600);
    EXPECT_TRUE(dialUp->ReadStatistics());
    EXPECT_EQ(dialUp->BytesXmit(), c.bytesX);
    EXPECT_EQ(dialUp->BytesRecv(), c.bytesR);
    EXPECT_EQ(dialUp->BaseXmit, c.newBaseX);
    EXPECT_EQ(dialUp->BaseRecv, c.newBaseR);
    EXPECT_EQ(dialUp->ConnectionSpeed(), 57600u);
  }
}

struct ReadFailure {
  const char* name;
  std::function<void(Win9xFixture&)> arrange;
  std::uint32_t rawX, rawR;  // afterwards: what was read before the failure stays
};
void PrintTo(const ReadFailure& c, std::ostream* out) { *out << c.name; }

class Win9xStatisticsReadFailure : public Win9xFixture, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(Win9xStatisticsReadFailure, LeavesThePropertiesAlone) {
  CreateWithModem();
  SetCounters(1, 2, 0, 0, 10, 20);
  GetParam().arrange(*this);
  EXPECT_FALSE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 10u);
  EXPECT_EQ(dialUp->BytesRecv(), 20u);
  EXPECT_EQ(dialUp->ConnectionSpeed(), 0u);
  EXPECT_EQ(dialUp->RawXmit, GetParam().rawX);
  EXPECT_EQ(dialUp->RawRecv, GetParam().rawR);
  EXPECT_EQ(registry().OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win9xStatisticsReadFailure,
    ::testing::Values(
        ReadFailure{"StatDataCannotBeOpened",
                    [](auto& f) { f.registry().DenyAccess(kHkeyDynData, kStatData, winapi::kKeyRead); }, 1, 2},
        ReadFailure{"SentIsMissing",
                    [](auto& f) { f.registry().RemoveValue(kHkeyDynData, kStatData, "Modem1\\TotalBytesXmit"); },
                    1, 2},
        ReadFailure{"SpeedIsMissing",
                    [](auto& f) { f.registry().RemoveValue(kHkeyDynData, kStatData, "Modem1\\ConnectSpeed"); },
                    1000, 250},
        ReadFailure{"ReceivedIsLongerThan4Bytes",
                    [](auto& f) {
                      f.registry().SetValue(kHkeyDynData, kStatData, "Modem1\\TotalBytesRecvd", winapi::kRegBinary,
                                            std::vector<std::uint8_t>(5, 1));
                    },
                    1000, 2},
        ReadFailure{"NoAdapterKey", [](auto& f) { f.dialUp->SetDUNA_Key(""); }, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win9xStatistics, WithoutAnAdapterNothingStartsOrReads) {
  AddSource("0000", false);
  SetFigures("0000", 1, 2, 3);
  Create(winapi::kVerPlatformWin32Windows);
  EXPECT_EQ(dialUp->DUNA()->Count(), 0);
  EXPECT_FALSE(dialUp->SwitchStatistics(true, true));
  EXPECT_EQ(dialUp->DUNA_Key(), "");
  EXPECT_FALSE(dialUp->ReadStatistics());
  EXPECT_FALSE(dialUp->ReadStatistics());
}

// ================================================================ dispatch

using StatisticsDispatch = DialUpFixture;

TEST_F(StatisticsDispatch, Win32sNeitherSwitchesNorReadsNorTouchesTheRegistry) {
  Create(winapi::kVerPlatformWin32s);
  EXPECT_FALSE(dialUp->SwitchStatistics(true, true));
  EXPECT_FALSE(dialUp->SwitchStatistics(false, false));
  EXPECT_FALSE(dialUp->ReadStatistics());
  EXPECT_TRUE(registry().Calls().empty());
  EXPECT_EQ(PerfBufferSize, 0);
}

TEST_F(StatisticsDispatch, OtherPlatformsReadPerformanceData) {
  for (std::uint32_t platform : {2u, 3u, 77u}) {
    SCOPED_TRACE(platform);
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 8).AddCounter(874, 12).SetNoInstances({4000, 5000});
    ServePerfData(registry(), b.Build());
    Create(platform);
    EXPECT_TRUE(dialUp->ReadStatistics());
    EXPECT_EQ(dialUp->BytesXmit(), 4000u);
    EXPECT_EQ(dialUp->BytesRecv(), 5000u);
  }
}

// ================================================================ NT

class NtStatistics : public DialUpFixture {
 protected:
  NtStatistics() { Create(winapi::kVerPlatformWin32Nt); }

  void Serve(const PerfDataBuilder& b) { ServePerfData(registry(), b.Build()); }
  // The capacities of the queries of "906".
  std::vector<std::uint32_t> Queries() const {
    std::vector<std::uint32_t> capacities;
    for (const RegCall& call : fakes.registry.Calls()) {
      if (call.op == RegOp::QueryValue && call.root == winapi::kHkeyPerformanceData && call.value == "906")
        capacities.push_back(call.capacity);
    }
    return capacities;
  }
  // One object without instances carrying both counters.
  static PerfDataBuilder Single(std::uint64_t xmit, std::uint64_t recv) {
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 8).AddCounter(874, 12).SetNoInstances({xmit, recv});
    return b;
  }
  void Set(std::uint32_t xmit, std::uint32_t recv) {
    dialUp->FBytesXmit = xmit;
    dialUp->FBytesRecv = recv;
  }
};

TEST_F(NtStatistics, TheBufferGrowsByAKilobyteUntilTheAnswerFitsAndStaysThatSize) {
  PerfDataBuilder b = Single(100, 200);
  b.SetLength(10000);
  Serve(b);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(Queries(), (std::vector<std::uint32_t>{8192, 9216, 10240}));
  EXPECT_EQ(PerfBufferSize, 10240);

  registry().ClearCalls();
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(Queries(), std::vector<std::uint32_t>{10240});

  // A smaller answer does not shrink it.
  Serve(Single(1, 2));
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(PerfBufferSize, 10240);
}

// The smallest answer that holds an object lays it over the block's clock
// fields: HeaderLength 36, an object of 64 bytes without counters.
TEST_F(NtStatistics, AnAnswerOf100BytesIsWalkedAndOf99IsNot) {
  for (const std::size_t length : {std::size_t{99}, std::size_t{100}}) {
    SCOPED_TRACE(length);
    PerfDataBuilder b;
    b.SetLength(length)
        .SetField(perf::kBlockNumObjectTypes, 1)
        .SetField(perf::kBlockHeaderLength, 36)
        .SetField(36 + perf::kObjectTotalByteLength, 64)
        .SetField(36 + perf::kObjectHeaderLength, 64)
        .SetField(36 + perf::kObjectNumCounters, 0);
    Serve(b);
    backend.ProcessMessagesCalls = 0;
    EXPECT_EQ(dialUp->ReadStatistics(), length == 100);
    EXPECT_EQ(backend.ProcessMessagesCalls, length == 100 ? 1 : 0);
  }
}

TEST_F(NtStatistics, AnAnswerThatCannotBeWalkedFailsTheReadAndKeepsTheFigures) {
  struct Case {
    const char* name;
    winapi::fakes::PerfSource source;
  };
  PerfDataBuilder noObjects;
  noObjects.SetLength(200);
  const std::vector<Case> cases = {
      {"Wine's bare block of 96 bytes", nullptr},
      {"no object", [answer = noObjects.Build()](const std::string&, std::uint32_t capacity) {
         return winapi::fakes::AnswerWithin(answer, capacity);
       }},
      {"access denied", [](const std::string&, std::uint32_t) {
         return winapi::fakes::PerfAnswer{winapi::kErrorAccessDenied, {}, 0};
       }},
      {"an error with data", [b = Single(10, 20).Build()](const std::string&, std::uint32_t) {
         return winapi::fakes::PerfAnswer{winapi::kErrorInvalidParameter, b, static_cast<std::uint32_t>(b.size())};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry().SetPerfSource(c.source);
    Set(5, 6);
    backend.ProcessMessagesCalls = 0;
    EXPECT_FALSE(dialUp->ReadStatistics());
    EXPECT_EQ(dialUp->BytesXmit(), 5u);
    EXPECT_EQ(dialUp->BytesRecv(), 6u);
    EXPECT_EQ(backend.ProcessMessagesCalls, 0);
  }
  EXPECT_EQ(PerfBufferSize, 8192);
}

TEST_F(NtStatistics, AnObjectWithoutInstancesRaisesToItsCounters) {
  struct Case {
    std::uint32_t beforeX, beforeR;
    std::uint64_t xmit, recv;
    std::uint32_t afterX, afterR;
  };
  const Case cases[] = {
      {0, 0, 1500, 2500, 1500, 2500},
      {3000, 2000, 1500, 2500, 3000, 2500},
      {0, 0, 0x7FFFFFFF, 0x80000000u, 0x7FFFFFFF, 0},  // a value with the top bit set is never taken
      {10, 10, 0xFFFFFFFFu, 0xFFFFFFFFu, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xmit);
    Serve(Single(c.xmit, c.recv));
    Set(c.beforeX, c.beforeR);
    EXPECT_TRUE(dialUp->ReadStatistics());
    EXPECT_EQ(dialUp->BytesXmit(), c.afterX);
    EXPECT_EQ(dialUp->BytesRecv(), c.afterR);
  }
}

TEST_F(NtStatistics, TheLargestInstanceWinsAndStaysUntilAReset) {
  const auto serve = [this](std::vector<std::uint64_t> xmits, std::uint64_t recv) {
    PerfDataBuilder b;
    auto& o = b.AddObject(906).AddCounter(874, 4).AddCounter(872, 8);
    int n = 0;
    for (std::uint64_t x : xmits) {
      o.AddInstance(u"COM" + std::u16string(1, static_cast<char16_t>(u'1' + n++)), {recv, x});
    }
    Serve(b);
  };
  serve({500, 1200, 700}, 40);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 1200u);
  EXPECT_EQ(dialUp->BytesRecv(), 40u);

  serve({300}, 10);  // a new connection counting from zero
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 1200u);
  EXPECT_EQ(dialUp->BytesRecv(), 40u);

  dialUp->ResetStatistics();
  EXPECT_EQ(dialUp->BytesXmit(), 0u);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 300u);
  EXPECT_EQ(dialUp->BytesRecv(), 10u);

  serve({1300}, 10);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 1300u);
}

TEST_F(NtStatistics, EveryObjectOfTheAnswerIsWalkedAndOnlyThoseOf906Count) {
  PerfDataBuilder b;
  b.AddObject(2).AddCounter(10, 4).AddInstance(u"_Total", {99999});
  b.AddObject(906).AddCounter(872, 4).SetNoInstances({700});
  b.AddObject(906).AddCounter(874, 8).AddCounter(872, 4).AddInstance(u"a", {600, 800}).AddInstance(u"b", {900, 5});
  Serve(b);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 800u);
  EXPECT_EQ(dialUp->BytesRecv(), 900u);
}

TEST_F(NtStatistics, WithoutTheTwoCountersTheReadSucceedsAndChangesNothing) {
  PerfDataBuilder b;
  b.AddObject(906).AddCounter(870, 4).AddCounter(876, 8).AddInstance(u"COM1", {5000, 6000});
  Serve(b);
  Set(7, 8);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 7u);
  EXPECT_EQ(dialUp->BytesRecv(), 8u);
}

TEST_F(NtStatistics, AtMost50CounterDefinitionsPerObject) {
  for (const std::uint32_t count : {50u, 51u}) {
    SCOPED_TRACE(count);
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 4).SetNoInstances({700});
    auto& wide = b.AddObject(906);
    std::vector<std::uint64_t> values;
    for (std::uint32_t i = 1; i < count; ++i) {
      wide.AddCounter(1000 + i, 4 * i);
      values.push_back(i);
    }
    wide.AddCounter(872, 4 * count);  // the last one
    values.push_back(900);
    wide.SetNoInstances(values);
    Serve(b);
    Set(0, 0);
    backend.ProcessMessagesCalls = 0;
    EXPECT_EQ(dialUp->ReadStatistics(), count == 50);
    // The first object's figure stays either way.
    EXPECT_EQ(dialUp->BytesXmit(), count == 50 ? 900u : 700u);
    // Object starts and definitions recorded: 1 + 1 + 1 + 50.
    EXPECT_EQ(backend.ProcessMessagesCalls, 53);
  }
}

// A broken instance shows whether anything looked at the instances.
TEST_F(NtStatistics, ObjectsWithoutCountersOrWithoutInstancesArePassedOver) {
  PerfDataBuilder b;
  b.AddObject(906).AddInstance(u"COM1", {}).SetInstanceField(0, perf::kInstanceByteLength, 0xFFFF0000u);
  // NumInstances 0: nothing follows the definitions but the next object,
  // whose TotalByteLength would pass for a counter at offset 0.
  b.AddObject(906).AddCounter(872, 0).AddCounter(874, 0);
  b.AddObject(906).AddCounter(872, 4).AddCounter(874, 8).SetNoInstances({10, 20});
  Serve(b);
  EXPECT_TRUE(dialUp->ReadStatistics());
  EXPECT_EQ(dialUp->BytesXmit(), 10u);
  EXPECT_EQ(dialUp->BytesRecv(), 20u);
}

// Performance data comes from outside: any structure that does not lie
// inside the delivered bytes, or a step that does not go forward, ends the
// read with false and keeps what the objects before it raised. The buffer
// is exactly the answer's size, so any read past it would be reported.
TEST_F(NtStatistics, AMalformedAnswerEndsTheReadInsideTheDeliveredBytes) {
  struct Case {
    const char* name;
    std::function<void(PerfDataBuilder&, winapi::fakes::PerfObject& broken)> breakIt;
    std::uint32_t xmit = 111;  // afterwards
  };
  const std::vector<Case> cases = {
      {"first object beyond the end",
       [](PerfDataBuilder& b, auto&) { b.SetField(perf::kBlockHeaderLength, 0x7FFFFFF0u); }, 0},
      {"first object at the start", [](PerfDataBuilder& b, auto&) { b.SetField(perf::kBlockHeaderLength, 0); }, 0},
      {"more objects than delivered",
       [](PerfDataBuilder& b, auto&) { b.SetField(perf::kBlockNumObjectTypes, 3); }, 999},
      {"object of no length", [](auto&, auto& o) { o.SetField(perf::kObjectTotalByteLength, 0); }},
      {"object longer than the answer", [](auto&, auto& o) { o.SetField(perf::kObjectTotalByteLength, 0xFFFFFFFFu); }},
      {"definitions beyond the end", [](auto&, auto& o) { o.SetField(perf::kObjectHeaderLength, 0x10000000u); }},
      {"definitions at the object's start", [](auto&, auto& o) { o.SetField(perf::kObjectHeaderLength, 0); }},
      {"definition of no length", [](auto&, auto& o) { o.SetCounterField(0, perf::kCounterByteLength, 0); }},
      {"definition beyond the end",
       [](auto&, auto& o) { o.SetCounterField(0, perf::kCounterByteLength, 0xFFFFFFF0u); }},
      {"more definitions than present", [](auto&, auto& o) { o.SetField(perf::kObjectNumCounters, 20); }},
      {"instance of no length", [](auto&, auto& o) { o.SetInstanceField(1, perf::kInstanceByteLength, 0); }, 999},
      {"instance beyond the end",
       [](auto&, auto& o) { o.SetInstanceField(0, perf::kInstanceByteLength, 0xFFFFFFFFu); }},
      {"counter block of no length", [](auto&, auto& o) { o.SetBlockField(0, perf::kCounterBlockByteLength, 0); }},
      {"counter block beyond the end",
       [](auto&, auto& o) { o.SetBlockField(1, perf::kCounterBlockByteLength, 0x80000000u); }, 999},
      {"more instances than present", [](auto&, auto& o) { o.SetField(perf::kObjectNumInstances, 0x7FFFFFFF); }, 999},
      {"counter value beyond the end",
       [](auto&, auto& o) { o.SetCounterField(1, perf::kCounterOffset, 0xFFFFFFFCu); }},
      {"answer cut short", [](PerfDataBuilder& b, auto&) { b.SetLength(b.Build().size() - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 4).AddCounter(874, 8).SetNoInstances({111, 222});
    auto& broken = b.AddObject(906).AddCounter(874, 4).AddCounter(872, 8);
    broken.AddInstance(u"COM1", {333, 999}).AddInstance(u"COM2", {444, 5});
    c.breakIt(b, broken);
    const std::vector<std::uint8_t> answer = b.Build();
    ServePerfData(registry(), answer);
    PerfBufferSize = static_cast<std::int32_t>(answer.size());
    Set(0, 0);
    EXPECT_FALSE(dialUp->ReadStatistics());
    EXPECT_EQ(dialUp->BytesXmit(), c.xmit);
  }
}

TEST_F(NtStatistics, SwitchingReadsOnStartAndAlwaysResets) {
  struct Case {
    bool start;
    std::size_t answerLength;  // 99: too short
    bool result;
    std::size_t queries;
  };
  const Case cases[] = {{true, 0, true, 1}, {true, 99, false, 1}, {false, 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "/" << c.answerLength);
    PerfDataBuilder b = Single(1000, 2000);
    if (c.answerLength) b.SetLength(c.answerLength);
    Serve(b);
    Set(5, 6);
    registry().ClearCalls();
    EXPECT_EQ(dialUp->SwitchStatistics(c.start, true), c.result);
    EXPECT_EQ(dialUp->BytesXmit(), 0u);
    EXPECT_EQ(dialUp->BytesRecv(), 0u);
    EXPECT_EQ(Queries().size(), c.queries);
    EXPECT_EQ(registry().Calls().size(), c.queries);  // no key opened, no rescan
    // The next read brings back the full figures.
    EXPECT_EQ(dialUp->ReadStatistics(), c.result);
    EXPECT_EQ(dialUp->BytesXmit(), c.result ? 1000u : 0u);
  }
}

// ================================================================ NT, nested reads

// The transfer-rate window reads every second; a slow read lets the next
// tick fall due inside it, and that tick reads again, nested.
class NtStatisticsNesting : public NtStatistics {
 protected:
  NtStatisticsNesting() : timer(nullptr) {
    timer.SetInterval(1000);
    timer.SetOnTimer(TNotifyEvent::Of(&tick));
  }

  // Two objects, two counters each: pump points 1 and 4 are object starts,
  // 2, 3, 5 and 6 follow a recorded definition. The first object holds the
  // most received, the second the most sent.
  static PerfDataBuilder Answer() {
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 8).AddCounter(874, 12).AddInstance(u"COM1", {100, 2600}).AddInstance(
        u"COM2", {90, 80});
    b.AddObject(906).AddCounter(874, 4).AddCounter(872, 8).AddInstance(u"COM3", {5, 2500});
    return b;
  }
  // What the nested read finds: laid out otherwise, and too big for the
  // buffer that sufficed so far.
  static PerfDataBuilder Later() {
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(1000, 4).AddCounter(874, 8).AddCounter(872, 12).SetNoInstances({7, 400, 1500});
    b.SetLength(9000);
    return b;
  }

  std::function<void(TObject*)> tick = [this](TObject*) {
    ++nestedReads;
    nestedResults.push_back(dialUp->ReadStatistics());
  };
  TTimer timer;
  int nestedReads = 0;
  std::vector<bool> nestedResults;
};

TEST_F(NtStatisticsNesting, ANestedReadAtEitherPumpPointLeavesBothPropertiesRight) {
  for (int point = 1; point <= 6; ++point) {
    SCOPED_TRACE(point);
    Set(0, 0);
    nestedReads = 0;
    nestedResults.clear();
    Serve(Answer());
    PerfBufferSize = 0;
    int calls = 0;
    backend.OnProcessMessages = [&] {
      if (++calls != point) return;
      Serve(Later());
      backend.SkipTime(1000);  // the next tick falls due
    };
    EXPECT_TRUE(dialUp->ReadStatistics());
    backend.OnProcessMessages = nullptr;

    EXPECT_EQ(nestedReads, 1);
    EXPECT_EQ(nestedResults, std::vector<bool>{true});
    EXPECT_EQ(PerfBufferSize, 9216);
    // The outer read goes on with its own answer and definitions.
    EXPECT_EQ(dialUp->BytesXmit(), 2500u);
    EXPECT_EQ(dialUp->BytesRecv(), 2600u);
  }
}

TEST_F(NtStatisticsNesting, AResetInsideTheReadIsFollowedByTheOuterFigures) {
  Serve(Answer());
  Set(9000, 9000);
  int calls = 0;
  backend.OnProcessMessages = [&] {
    if (++calls == 2) dialUp->SwitchStatistics(false, false);
  };
  EXPECT_TRUE(dialUp->ReadStatistics());
  backend.OnProcessMessages = nullptr;
  EXPECT_EQ(dialUp->BytesXmit(), 2500u);
  EXPECT_EQ(dialUp->BytesRecv(), 2600u);
}

// An exception from a message run inside the read passes to the caller;
// LeakSanitizer checks that the buffer was given back.
TEST_F(NtStatisticsNesting, AnExceptionInsideTheReadPassesOnAndFreesTheBuffer) {
  for (int point = 1; point <= 3; ++point) {
    SCOPED_TRACE(point);
    Serve(Answer());
    int calls = 0;
    backend.OnProcessMessages = [&] {
      if (++calls == point) throw EOutOfMemory();
    };
    EXPECT_THROW(dialUp->ReadStatistics(), EOutOfMemory);
    backend.OnProcessMessages = nullptr;
  }
}

}  // namespace
