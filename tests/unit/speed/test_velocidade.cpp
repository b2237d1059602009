// The transfer-rate window on the headless back end, fed by the real TDialUp
// over the fake registry: Windows 9x dynamic data or NT performance data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "res/resource.h"
#include "support/fakes/PerfDataBuilder.h"

using namespace winapi;
using namespace winapi::fakes;

namespace {

const char* const kEnumKey = "System\\CurrentControlSet\\Control\\PerfStats\\Enum";
const char* const kStartStat = "PerfStats\\StartStat";
const char* const kStatData = "PerfStats\\StatData";
const char* const kAdapter = "Modem1";

using Texts = std::vector<std::string>;

std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// The window with its statistics source; the test creates the windows.
class VelocidadeBase : public apptest::AppFixture {
 protected:
  // The main window and the rate window, told by `linkUp` whether a
  // connection is listed, and shown unless `shown` is false: a window that
  // is seen and a link that is up are read every second.
  void CreateBothWindows(bool shown = true) {
    CreateMainWindow();
    app->CreateForm(&FVelocidade, FLinkhora->DialUp, TFVelocidade::TLinkUp::Bind<&VelocidadeBase::LinkUp>(this));
    createdVisible = FVelocidade->Visible();
    if (shown) FVelocidade->Show();
  }
  bool linkUp = true;
  bool LinkUp() const { return linkUp; }
  bool createdVisible = true;

  // A Windows 9x machine with one dial-up adapter whose raw counters read
  // xmit and recv when the window starts the statistics.
  void SetUpWin9xAdapter(std::uint32_t xmit = 0, std::uint32_t recv = 0) {
    fakes.system.SetPlatformId(kVerPlatformWin32Windows);
    fakes.registry.CreateKey(kHkeyLocalMachine, std::string(kEnumKey) + "\\" + kAdapter);
    for (const char* statistic : {"TotalBytesXmit", "TotalBytesRecvd", "ConnectSpeed"})
      fakes.registry.SetDword(kHkeyDynData, kStartStat, Name(statistic), 0);
    fakes.registry.SetValue(kHkeyDynData, kStatData, Name("ConnectSpeed"), kRegBinary, Le32(28800));
    SetRaw(xmit, recv);
  }
  // The adapter's raw counters as the next read finds them.
  void SetRaw(std::uint32_t xmit, std::uint32_t recv) {
    fakes.registry.SetValue(kHkeyDynData, kStatData, Name("TotalBytesXmit"), kRegBinary, Le32(xmit));
    fakes.registry.SetValue(kHkeyDynData, kStatData, Name("TotalBytesRecvd"), kRegBinary, Le32(recv));
  }
  static std::string Name(const char* statistic) { return std::string(kAdapter) + "\\" + statistic; }

  // The NT performance data: one object with both byte counters.
  void ServeNt(std::uint32_t xmit, std::uint32_t recv) {
    PerfDataBuilder b;
    b.AddObject(906).AddCounter(872, 4).AddCounter(874, 8).SetNoInstances({xmit, recv});
    ServePerfData(fakes.registry, b.Build());
  }

  // One second: one tick of the window's Timer1.
  void Tick(int count = 1) { backend.AdvanceTime(1000u * static_cast<unsigned>(count)); }

  // Total, per second, per minute, partial.
  static Texts Sent() {
    return {FVelocidade->E_Total->Caption(), FVelocidade->E_Segundos->Caption(),
            FVelocidade->E_Minutos->Caption(), FVelocidade->E_Parcial->Caption()};
  }
  static Texts Received() {
    return {FVelocidade->R_Total->Caption(), FVelocidade->R_Segundos->Caption(),
            FVelocidade->R_Minutos->Caption(), FVelocidade->R_Parcial->Caption()};
  }
  static std::vector<std::int32_t> Samples() {
    return {XmitOlder, XmitNewer, XmitAtMinute, XmitPartial, RecvOlder, RecvNewer, RecvAtMinute, RecvPartial};
  }

  const Texts starting{"0 bytes", "0 bytes/segundos", "0 bytes/minuto", "0 bytes"};
};

// A Windows 9x adapter whose counters start at 0, so BytesXmit and BytesRecv
// read exactly what the test sets.
class VelocidadeWin9x : public VelocidadeBase {
 protected:
  VelocidadeWin9x() {
    SetUpWin9xAdapter();
    CreateBothWindows();
  }
};

// ---------------------------------------------------------------- layout

TEST_F(VelocidadeWin9x, LayoutMatchesTheDesign) {
  TFVelocidade* f = FVelocidade;
  EXPECT_EQ(f->Name, "FVelocidade");
  EXPECT_EQ(f->Caption(), "Taxa real de conex\xE3o");
  EXPECT_EQ(f->ClientWidth(), 236);
  EXPECT_EQ(f->ClientHeight(), 295);
  EXPECT_EQ(f->BorderStyle, bsSingle);
  EXPECT_TRUE(f->BorderIconSystemMenu);
  EXPECT_TRUE(f->BorderIconMinimize);
  EXPECT_FALSE(f->BorderIconMaximize);
  EXPECT_EQ(f->FormStyle, fsStayOnTop);
  EXPECT_EQ(f->Position, poDefault);
  EXPECT_EQ(f->Color(), clBtnFace);
  EXPECT_EQ(f->Font(), (TFont{"MS Sans Serif", -11, clWindowText, false}));
  EXPECT_FALSE(createdVisible);
  EXPECT_EQ(Application->MainForm(), FLinkhora);

  struct Row {
    const char* name;
    const char* parent;
    int left, top, width, height;  // 0 x 0: fits its text
    const char* caption;
    bool bold;
  };
  const Row rows[] = {
      {"GroupBox2", "FVelocidade", 10, 5, 217, 120, " Enviados ", false},
      {"E_Total", "GroupBox2", 15, 20, 0, 0, "0 bytes", false},
      {"E_Segundos", "GroupBox2", 15, 45, 0, 0, "0 bytes/segundos", false},
      {"E_Minutos", "GroupBox2", 15, 70, 0, 0, "0 bytes/minuto", false},
      {"E_Parcial", "GroupBox2", 15, 95, 0, 0, "0 bytes", true},
      {"GroupBox1", "FVelocidade", 10, 132, 217, 120, " Recebidos ", false},
      {"R_Total", "GroupBox1", 15, 20, 0, 0, "0 bytes", false},
      {"R_Segundos", "GroupBox1", 15, 45, 0, 0, "0 bytes/segundos", false},
      {"R_Minutos", "GroupBox1", 15, 70, 0, 0, "0 bytes/minuto", false},
      {"R_Parcial", "GroupBox1", 15, 95, 0, 0, "0 bytes", true},
      {"BitBtn1", "FVelocidade", 10, 261, 103, 25, "Analizar", false},
      {"BitBtn2", "FVelocidade", 124, 261, 103, 25, "Bytes", false},
  };
  ASSERT_EQ(f->ComponentCount(), 14);
  for (int i = 0; i < 12; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    auto* c = dynamic_cast<TControl*>(f->Components(i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name, r.name);
    ASSERT_NE(c->Parent(), nullptr);
    EXPECT_EQ(c->Parent()->Name, r.parent);
    EXPECT_EQ(c->Left(), r.left);
    EXPECT_EQ(c->Top(), r.top);
    EXPECT_EQ(c->Width(), r.width);
    EXPECT_EQ(c->Height(), r.height);
    EXPECT_EQ(c->Caption(), r.caption);
    EXPECT_EQ(c->Font().Bold, r.bold);
    EXPECT_EQ(c->Font().Name, "MS Sans Serif");
    EXPECT_EQ(c->Font().Height, -11);
    EXPECT_TRUE(c->Visible());
  }
  EXPECT_TRUE(f->E_Total->AutoSize);
  EXPECT_EQ(f->GroupBox2->TabOrder, 0);
  EXPECT_EQ(f->GroupBox1->TabOrder, 1);
  EXPECT_EQ(f->BitBtn1->TabOrder, 2);
  EXPECT_EQ(f->BitBtn2->TabOrder, 3);
  EXPECT_EQ(f->BitBtn1->Glyph, IDB_BTN_ANALIZAR);
  EXPECT_EQ(f->BitBtn2->Glyph, IDB_BTN_UNITS);
  EXPECT_EQ(f->BitBtn1->NumGlyphs, 2);
  EXPECT_EQ(f->BitBtn2->NumGlyphs, 2);

  EXPECT_EQ(f->Components(12), f->Timer1);
  EXPECT_EQ(f->Components(13), f->Timer2);
  EXPECT_EQ(f->Timer1->Name, "Timer1");
  EXPECT_EQ(f->Timer2->Name, "Timer2");
  EXPECT_EQ(f->Timer1->Interval(), 1000u);
  EXPECT_EQ(f->Timer2->Interval(), 60000u);
  // Both run from creation, with the window hidden.
  EXPECT_TRUE(backend.IsRunning(f->Timer1));
  EXPECT_TRUE(backend.IsRunning(f->Timer2));
  EXPECT_EQ(backend.NextDue(f->Timer1), 1000u);
  EXPECT_EQ(backend.NextDue(f->Timer2), 60000u);
}

// ---------------------------------------------------------------- one-second labels

TEST_F(VelocidadeWin9x, FormCreateRescansAndStartsTheStatistics) {
  EXPECT_EQ(FLinkhora->DialUp->DUNA_Key(), kAdapter);
  bool started = false;
  for (const RegCall& call : fakes.registry.Calls())
    if (call.op == RegOp::Open && call.root == kHkeyDynData && call.path == kStartStat &&
        call.access == kKeyAllAccess && call.result == kErrorSuccess)
      started = true;
  EXPECT_TRUE(started);
  EXPECT_EQ(Sent(), starting);
  EXPECT_EQ(Received(), starting);
}

TEST_F(VelocidadeBase, CountsFromTheBaselineTakenAtCreation) {
  SetUpWin9xAdapter(10000, 40000);
  CreateBothWindows();
  SetRaw(10500, 40100);
  Tick();
  SetRaw(10800, 40350);
  Tick(2);
  EXPECT_EQ(Sent(), (Texts{"500 bytes", "300 bytes/segundos", "0 bytes/minuto", "800 bytes"}));
  EXPECT_EQ(Received(), (Texts{"100 bytes", "250 bytes/segundos", "0 bytes/minuto", "350 bytes"}));
}

TEST_F(VelocidadeWin9x, LabelsShowThePreviousTick) {
  SetRaw(5000, 20000);
  Tick();
  // First successful read: every figure is still 0, shown as no digits.
  EXPECT_EQ(Sent(), (Texts{" bytes", " bytes/segundos", "0 bytes/minuto", " bytes"}));
  EXPECT_EQ(Received(), Sent());

  SetRaw(5300, 20700);
  Tick();
  EXPECT_EQ(Sent(), (Texts{" bytes", "5,000 bytes/segundos", "0 bytes/minuto", "5,000 bytes"}));
  EXPECT_EQ(Received(), (Texts{" bytes", "20,000 bytes/segundos", "0 bytes/minuto", "20,000 bytes"}));

  Tick();
  EXPECT_EQ(Sent(), (Texts{"5,000 bytes", "300 bytes/segundos", "0 bytes/minuto", "5,300 bytes"}));
  EXPECT_EQ(Received(), (Texts{"20,000 bytes", "700 bytes/segundos", "0 bytes/minuto", "20,700 bytes"}));

  // Not divided by the time between samples: a late tick is one step.
  Tick();
  SetRaw(6300, 20700);
  backend.SkipTime(5000);
  backend.PumpMessages();  // the tick due 5 s ago
  Tick();
  EXPECT_EQ(FVelocidade->E_Segundos->Caption(), "1,000 bytes/segundos");
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

TEST_F(VelocidadeWin9x, AnalizarRestartsThePartialCountAtTheNextTick) {
  SetRaw(5000, 900);
  Tick();
  SetRaw(8000, 1000);
  Tick();
  FVelocidade->BitBtn1->Click();
  EXPECT_EQ(FVelocidade->E_Parcial->Caption(), "5,000 bytes");  // unchanged until the tick
  Tick();
  EXPECT_EQ(Sent(), (Texts{"5,000 bytes", "3,000 bytes/segundos", "0 bytes/minuto", " bytes"}));
  EXPECT_EQ(FVelocidade->R_Parcial->Caption(), " bytes");
  SetRaw(8400, 1050);
  Tick(2);
  EXPECT_EQ(FVelocidade->E_Parcial->Caption(), "400 bytes");
  EXPECT_EQ(FVelocidade->R_Parcial->Caption(), "50 bytes");
}

TEST_F(VelocidadeBase, AFallToANewBaselineShowsNegativeFigures) {
  SetUpWin9xAdapter(1000, 0);
  CreateBothWindows();
  SetRaw(9000, 0);  // 8000 sent
  Tick();
  FVelocidade->BitBtn1->Click();
  SetRaw(500, 0);  // the adapter's counters restarted: a new baseline, 0 sent
  Tick();
  EXPECT_EQ(FLinkhora->DialUp->BytesXmit(), 0u);
  Tick();
  EXPECT_EQ(Sent(), (Texts{"8,000 bytes", "-8,000 bytes/segundos", "0 bytes/minuto", "-8,000 bytes"}));
}

// The number text: v as a float over UnitDivisor in "#,###", UnitSuffix,
// the unit word. Each row reads total, then total + step, then once more,
// so that the third tick shows total and step.
struct NumberRow {
  bool kilobytes;
  char separator;
  std::uint32_t total;
  std::int32_t step;
  const char* totalText;
  const char* stepText;
};

class VelocidadeNumbers : public VelocidadeWin9x, public ::testing::WithParamInterface<NumberRow> {};

TEST_P(VelocidadeNumbers, ShowsTheValueInTheUnitInForce) {
  const NumberRow& row = GetParam();
  backend.Regional.Settings.ThousandSeparator = row.separator;
  LoadRegionalSettings();
  if (row.kilobytes) FVelocidade->BitBtn2->Click();
  const std::uint32_t next = row.total + static_cast<std::uint32_t>(row.step);
  SetRaw(row.total, row.total);
  Tick();
  SetRaw(next, next);
  Tick(2);
  EXPECT_EQ(FVelocidade->E_Total->Caption(), row.totalText);
  EXPECT_EQ(FVelocidade->E_Segundos->Caption(), row.stepText);
  EXPECT_EQ(FVelocidade->R_Total->Caption(), row.totalText);
  EXPECT_EQ(FVelocidade->R_Segundos->Caption(), row.stepText);
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Velocidade, VelocidadeNumbers,
    ::testing::Values(NumberRow{false, ',', 0, 0, " bytes", " bytes/segundos"},
                      NumberRow{false, ',', 1234567, -5, "1,234,567 bytes", "-5 bytes/segundos"},
                      NumberRow{false, '.', 1234567, 1000, "1.234.567 bytes", "1.000 bytes/segundos"},
                      NumberRow{false, '\0', 1234567, 1000, "1,234,567 bytes", "1,000 bytes/segundos"},
                      NumberRow{true, ',', 511, 1536, " Kbytes", "2 Kbytes/segundos"},
                      NumberRow{true, ',', 512, 511, "1 Kbytes", " Kbytes/segundos"},
                      NumberRow{true, ',', 1536, -512, "2 Kbytes", "-1 Kbytes/segundos"},
                      NumberRow{true, ',', 5000000, 1, "4,883 Kbytes", " Kbytes/segundos"},
                      // 2 GB and more reads as negative; steps across it wrap around.
                      NumberRow{false, ',', 2147483648u, 0, "-2,147,483,648 bytes", " bytes/segundos"},
                      NumberRow{false, ',', 2147483647u, 1, "2,147,483,647 bytes", "1 bytes/segundos"},
                      NumberRow{false, ',', 2147483648u, -1, "-2,147,483,648 bytes", "-1 bytes/segundos"},
                      NumberRow{true, ',', 4294966272u, 1024, "-1 Kbytes", "1 Kbytes/segundos"}));

TEST_F(VelocidadeWin9x, SumsWrapAroundAt32Bits) {
  SetRaw(2147483647u, 4294967295u);
  Tick();
  SetRaw(2147483648u, 0);  // xmit past 2 GB; recv wrapped to 0
  Tick(2);
  EXPECT_EQ(Sent(),
            (Texts{"2,147,483,647 bytes", "1 bytes/segundos", "0 bytes/minuto", "-2,147,483,648 bytes"}));
  EXPECT_EQ(Received(), (Texts{"-1 bytes", "1 bytes/segundos", "0 bytes/minuto", " bytes"}));
}

TEST_F(VelocidadeWin9x, UnitButtonTogglesAndLabelsFollowAtTheirNextTick) {
  SetRaw(3072, 0);
  Tick(59);
  FVelocidade->BitBtn2->Click();
  EXPECT_EQ(FVelocidade->BitBtn2->Caption(), "KBytes");
  EXPECT_EQ(UnitDivisor, 1024);
  EXPECT_EQ(FVelocidade->E_Total->Caption(), "3,072 bytes");  // not until the next tick
  Tick();  // 60 s: the one-second tick, then the minute tick
  EXPECT_EQ(Sent(), (Texts{"3 Kbytes", " Kbytes/segundos", "3 Kbytes/minutos", "3 Kbytes"}));

  FVelocidade->BitBtn2->Click();
  EXPECT_EQ(FVelocidade->BitBtn2->Caption(), "Bytes");
  EXPECT_EQ(UnitSuffix, " ");
  EXPECT_EQ(UnitDivisor, 1);
  Tick();
  EXPECT_EQ(Sent(), (Texts{"3,072 bytes", " bytes/segundos", "3 Kbytes/minutos", "3,072 bytes"}));
  Tick(59);
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), " bytes/minutos");
}

// ---------------------------------------------------------------- minute labels

TEST_F(VelocidadeWin9x, MinuteTickShowsTheGrowthSinceTheLastOne) {
  SetRaw(7000, 2000);
  Tick(59);
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), "0 bytes/minuto");
  Tick();
  // XmitAtMinute starts at 0: the first minute shows the whole sample.
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), "7,000 bytes/minutos");
  EXPECT_EQ(FVelocidade->R_Minutos->Caption(), "2,000 bytes/minutos");
  SetRaw(7600, 1000);
  Tick(60);
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), "600 bytes/minutos");
  EXPECT_EQ(FVelocidade->R_Minutos->Caption(), "-1,000 bytes/minutos");
  Tick(60);
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), " bytes/minutos");
  EXPECT_EQ(XmitAtMinute, 7600);
}

// ---------------------------------------------------------------- failed reads

TEST_F(VelocidadeWin9x, AFailedReadChangesNothingButTheMinuteTickStillRuns) {
  SetRaw(1000, 300);
  Tick();
  SetRaw(1500, 400);
  Tick();
  const auto sent = Sent();
  const auto received = Received();
  const auto samples = Samples();

  fakes.registry.FailNext(RegOp::Open, kErrorAccessDenied);  // StatData cannot be opened
  Tick();
  EXPECT_EQ(Sent(), sent);
  EXPECT_EQ(Received(), received);
  EXPECT_EQ(Samples(), samples);

  fakes.registry.RemoveValue(kHkeyDynData, kStatData, Name("TotalBytesRecvd"));
  Tick();
  EXPECT_EQ(Sent(), sent);
  EXPECT_EQ(Received(), received);
  EXPECT_EQ(Samples(), samples);

  Tick(56);  // 60 s, still failing
  EXPECT_EQ(FVelocidade->E_Minutos->Caption(), "1,500 bytes/minutos");
  EXPECT_EQ(FVelocidade->R_Minutos->Caption(), "400 bytes/minutos");
  EXPECT_EQ(FVelocidade->E_Total->Caption(), sent[0]);

  SetRaw(1800, 450);  // reads again: on from where the last good tick left
  Tick();
  EXPECT_EQ(Sent(), (Texts{"1,000 bytes", "500 bytes/segundos", "1,500 bytes/minutos", "1,500 bytes"}));
  EXPECT_EQ(Received(), (Texts{"300 bytes", "100 bytes/segundos", "400 bytes/minutos", "400 bytes"}));
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

enum class NoStatistics { Win32s, Win9xWithoutAdapter, NtWithoutCounters };

class VelocidadeNoRead : public VelocidadeBase, public ::testing::WithParamInterface<NoStatistics> {};

TEST_P(VelocidadeNoRead, KeepsTheStartingCaptionsAndTheMinuteTickShowsBlanks) {
  switch (GetParam()) {
    case NoStatistics::Win32s:
      fakes.system.SetPlatformId(kVerPlatformWin32s);
      break;
    case NoStatistics::Win9xWithoutAdapter:
      fakes.system.SetPlatformId(kVerPlatformWin32Windows);
      fakes.registry.CreateKey(kHkeyLocalMachine, kEnumKey);
      fakes.registry.CreateKey(kHkeyDynData, kStartStat);
      fakes.registry.CreateKey(kHkeyDynData, kStatData);
      break;
    case NoStatistics::NtWithoutCounters:
      break;  // the fake answers with a bare block, as Wine does
  }
  CreateBothWindows();
  Tick(59);
  EXPECT_EQ(Sent(), starting);
  EXPECT_EQ(Received(), starting);
  Tick();
  const Texts afterMinute{"0 bytes", "0 bytes/segundos", " bytes/minutos", "0 bytes"};
  EXPECT_EQ(Sent(), afterMinute);
  EXPECT_EQ(Received(), afterMinute);
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Velocidade, VelocidadeNoRead,
                         ::testing::Values(NoStatistics::Win32s, NoStatistics::Win9xWithoutAdapter,
                                           NoStatistics::NtWithoutCounters),
                         [](const ::testing::TestParamInfo<NoStatistics>& info) -> std::string {
                           switch (info.param) {
                             case NoStatistics::Win32s:
                               return "Win32s";
                             case NoStatistics::Win9xWithoutAdapter:
                               return "Win9xWithoutAdapter";
                             case NoStatistics::NtWithoutCounters:
                               return "NtWithoutCounters";
                           }
                           return "Unknown";
                         });

// ---------------------------------------------------------------- closing

TEST_F(VelocidadeWin9x, CloseBoxOnlyHidesAndShowingAgainBringsTheFiguresUpToNow) {
  SetRaw(100, 10);
  Tick();
  FVelocidade->CloseQuery();
  EXPECT_FALSE(FVelocidade->Visible());
  EXPECT_FALSE(app->Terminated());
  EXPECT_TRUE(backend.IsRunning(FVelocidade->Timer1));
  EXPECT_TRUE(backend.IsRunning(FVelocidade->Timer2));
  SetRaw(250, 10);
  Tick(2);
  EXPECT_EQ(FVelocidade->E_Total->Caption(), " bytes");  // nobody looks: not read
  FVelocidade->Show();
  // The total and the partial count as they stand; the last second unknown.
  EXPECT_EQ(Sent(), (Texts{"250 bytes", " bytes/segundos", "0 bytes/minuto", "250 bytes"}));
  EXPECT_EQ(Received(), (Texts{"10 bytes", " bytes/segundos", "0 bytes/minuto", "10 bytes"}));
  SetRaw(400, 10);
  Tick(2);
  EXPECT_EQ(Sent(), (Texts{"250 bytes", "150 bytes/segundos", "0 bytes/minuto", "400 bytes"}));
}

// ---------------------------------------------------------------- reading what is seen

// Reads of the counters: performance-data queries on NT, openings of the
// Windows 9x StatData key.
int CounterReads(const FakeRegistry& registry) {
  int n = 0;
  for (const RegCall& call : registry.Calls()) {
    if (call.op == RegOp::QueryValue && call.root == kHkeyPerformanceData && call.withData) ++n;
    if (call.op == RegOp::Open && call.root == kHkeyDynData && call.path == kStatData) ++n;
  }
  return n;
}

struct ReadsRow {
  const char* what;
  bool nt;
  bool shown;
  bool linkUp;
  int seconds;
  int reads;
};

class VelocidadeReads : public VelocidadeBase, public ::testing::WithParamInterface<ReadsRow> {};

TEST_P(VelocidadeReads, ReadsTheCountersOnlyForFiguresSomeoneMaySee) {
  const ReadsRow& row = GetParam();
  if (row.nt)
    ServeNt(5000, 9000);
  else
    SetUpWin9xAdapter(5000, 9000);
  linkUp = row.linkUp;
  CreateBothWindows(row.shown);
  fakes.registry.ClearCalls();
  Tick(row.seconds);
  EXPECT_EQ(CounterReads(fakes.registry), row.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Velocidade, VelocidadeReads,
    ::testing::Values(
        // Hidden with a connection: its first second, then the two around each minute tick.
        ReadsRow{"NtHiddenLinkUp", true, false, true, 600, 21},
        ReadsRow{"Win9xHiddenLinkUp", false, false, true, 600, 21},
        ReadsRow{"NtShownLinkUp", true, true, true, 120, 120},
        ReadsRow{"Win9xShownLinkUp", false, true, true, 120, 120},
        // No connection: nothing moves, nothing is read, seen or not.
        ReadsRow{"NtHiddenNoLink", true, false, false, 600, 0},
        ReadsRow{"NtShownNoLink", true, true, false, 600, 0},
        ReadsRow{"Win9xHiddenNoLink", false, false, false, 600, 0}),
    [](const ::testing::TestParamInfo<ReadsRow>& info) -> std::string { return info.param.what; });

// The connection is the one the main window's poll lists.
TEST_F(VelocidadeBase, ReadsWhileTheMainWindowListsAConnection) {
  ServeNt(100, 200);
  apptest::AppFixture::CreateBothWindows();
  FVelocidade->Show();
  fakes.registry.ClearCalls();
  Poll();  // nothing listed
  EXPECT_EQ(CounterReads(fakes.registry), 0);
  Connect();
  Poll();
  ASSERT_TRUE(FLinkhora->Log.SessionOpen());
  fakes.registry.ClearCalls();
  Tick(10);
  EXPECT_EQ(CounterReads(fakes.registry), 10);
  Disconnect();
  Tick(5);  // the poll that finds it gone
  fakes.registry.ClearCalls();
  Tick(60);
  EXPECT_EQ(CounterReads(fakes.registry), 0);
}

// Every figure shown: the sent and the received labels.
Texts AllFigures() {
  Texts all;
  for (TLabel* l : {FVelocidade->E_Total, FVelocidade->E_Segundos, FVelocidade->E_Minutos, FVelocidade->E_Parcial,
                    FVelocidade->R_Total, FVelocidade->R_Segundos, FVelocidade->R_Minutos, FVelocidade->R_Parcial})
    all.push_back(l->Caption());
  return all;
}

class VelocidadeHiddenStretch : public VelocidadeBase, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr int kHide = 20;   // hidden half a second before this tick...
  static constexpr int kShow = 170;  // ...until half a second before this one
  static constexpr int kEnd = 250;

  // The counters at each second: never the same growth twice.
  static std::uint32_t Xmit(int second) { return 1000u + static_cast<std::uint32_t>(second * 37 + second * second); }
  static std::uint32_t Recv(int second) { return 500u + static_cast<std::uint32_t>(second * second * 3 + second % 7); }
  void Serve(int second) {
    if (GetParam())
      ServeNt(Xmit(second), Recv(second));
    else
      SetRaw(Xmit(second), Recv(second));
  }

  // A fresh program; the figures after every second, and those at the
  // moment the window is shown again.
  std::vector<Texts> Run(bool hideAWhile, Texts* atShow) {
    ResetVelocidadeModuleState();
    ResetDialUpModuleState();
    if (GetParam())
      Serve(0);
    else
      SetUpWin9xAdapter(Xmit(0), Recv(0));
    CreateBothWindows();
    std::vector<Texts> figures{AllFigures()};
    // The user acts half-way through a second; the counters move just
    // before each tick.
    for (int second = 1; second <= kEnd; ++second) {
      backend.AdvanceTime(500);
      if (second == 10) FVelocidade->BitBtn1->Click();  // "Analizar"
      if (hideAWhile && second == kHide) FVelocidade->CloseQuery();
      if (hideAWhile && second == kShow) {
        FVelocidade->Show();
        *atShow = AllFigures();
      }
      Serve(second);
      backend.AdvanceTime(500);
      figures.push_back(AllFigures());
    }
    TComponent::Free(FVelocidade);
    FVelocidade = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
    return figures;
  }
};

TEST_P(VelocidadeHiddenStretch, ShowsWhatAWindowThatReadEverySecondShows) {
  Texts atShow, unused;
  const std::vector<Texts> everySecond = Run(false, &unused);
  fakes.registry.ClearCalls();
  const std::vector<Texts> hidden = Run(true, &atShow);
  EXPECT_LT(CounterReads(fakes.registry), kEnd - (kShow - kHide) + 10);

  const auto minutes = [](const Texts& t) { return Texts{t[2], t[6]}; };
  const auto partials = [](const Texts& t) { return Texts{t[3], t[7]}; };
  for (int second = 1; second < kHide; ++second) EXPECT_EQ(hidden[second], everySecond[second]) << second;
  // At once: the minute figures as they stand, the total and the partial
  // counts of the last second (which the other shows a tick later, its labels
  // showing the previous tick); the figure per second is not known yet.
  EXPECT_EQ(minutes(atShow), minutes(everySecond[kShow - 1]));
  EXPECT_EQ(atShow[0], everySecond[kShow + 1][0]);
  EXPECT_EQ(atShow[4], everySecond[kShow + 1][4]);
  EXPECT_EQ(partials(atShow), partials(everySecond[kShow]));
  EXPECT_EQ(atShow[1], " bytes/segundos");
  // From the first tick every figure but the last second's; then all.
  EXPECT_EQ(partials(hidden[kShow]), partials(everySecond[kShow]));
  EXPECT_EQ(minutes(hidden[kShow]), minutes(everySecond[kShow]));
  for (int second = kShow + 1; second <= kEnd; ++second) EXPECT_EQ(hidden[second], everySecond[second]) << second;
}

INSTANTIATE_TEST_SUITE_P(Velocidade, VelocidadeHiddenStretch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) -> std::string {
                           return info.param ? "Nt" : "Win9x";
                         });

// ---------------------------------------------------------------- NT: nested ticks

class VelocidadeNt : public VelocidadeBase {
 protected:
  VelocidadeNt() {
    ServeNt(0, 0);
    CreateBothWindows();
  }
};

TEST_F(VelocidadeNt, ReadsThePerformanceCounters) {
  ServeNt(1000, 4000);
  Tick();
  ServeNt(1600, 4100);
  Tick(2);
  EXPECT_EQ(Sent(), (Texts{"1,000 bytes", "600 bytes/segundos", "0 bytes/minuto", "1,600 bytes"}));
  EXPECT_EQ(Received(), (Texts{"4,000 bytes", "100 bytes/segundos", "0 bytes/minuto", "4,100 bytes"}));
}

TEST_F(VelocidadeNt, ANestedTickRunsWholeAndTheOuterGoesOnFromItsState) {
  ServeNt(1000, 100);
  Tick();  // 1 s: samples 0 -> 1000

  // The outer tick at 2 s has its answer (3000) in hand when it first lets
  // messages run; by then the next second is due and the counters read 3500.
  Texts sentAfterNested;
  std::vector<std::int32_t> samplesAfterNested;
  int hookRuns = 0;
  backend.OnProcessMessages = [&] {
    if (hookRuns++ > 0) return;
    ServeNt(3500, 350);
    backend.SkipTime(1000);
    backend.PumpMessages();  // the nested tick, in full
    sentAfterNested = Sent();
    samplesAfterNested = Samples();
  };
  ServeNt(3000, 300);
  Tick();
  ASSERT_GE(hookRuns, 1);
  backend.OnProcessMessages = nullptr;

  EXPECT_EQ(sentAfterNested, (Texts{" bytes", "1,000 bytes/segundos", "0 bytes/minuto", "1,000 bytes"}));
  EXPECT_EQ(samplesAfterNested, (std::vector<std::int32_t>{1000, 3500, 0, 3500, 100, 350, 0, 350}));

  // The outer tick: labels from the nested tick's samples; the counters only
  // grow on NT, so it takes 3500, not its own 3000.
  EXPECT_EQ(Sent(), (Texts{"1,000 bytes", "2,500 bytes/segundos", "0 bytes/minuto", "3,500 bytes"}));
  EXPECT_EQ(Received(), (Texts{"100 bytes", "250 bytes/segundos", "0 bytes/minuto", "350 bytes"}));
  EXPECT_EQ(Samples(), (std::vector<std::int32_t>{3500, 3500, 0, 3500, 350, 350, 0, 350}));

  // The schedule goes on from the nested tick: the next one falls at 4 s.
  EXPECT_EQ(backend.NextDue(FVelocidade->Timer1), 4000u);
  ServeNt(3600, 360);
  Tick();
  EXPECT_EQ(Sent(), (Texts{"3,500 bytes", " bytes/segundos", "0 bytes/minuto", "3,500 bytes"}));
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

}  // namespace
