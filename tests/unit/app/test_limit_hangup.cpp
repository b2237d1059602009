// The hang-up at the limit, in the program: the notice (a balloon, a box on
// older shells) 60 s before, the menu's way to keep the connection for the
// cycle, RasHangUpA on the connections listed, the disconnect line at the
// next poll, and never where RAS has no hang-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LimitFixture.h"
#include "app/LimiteU.h"

namespace {

using namespace apptest;
using winapi::kHkeyCurrentUser;

std::vector<std::int32_t> hungUp;
std::uint32_t RASAPI FakeHangUp(std::int32_t handle) {
  hungUp.push_back(handle);
  auto& list = ras->connections;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const FakeConnection& c) { return c.handle == handle; }),
             list.end());
  return 0;
}

// A DWORD of the settings' key; 0xFFFFFFFF where there is none.
std::uint32_t Dword(const winapi::fakes::FakeRegistry& registry, const char* name) {
  const auto value = registry.Value(kHkeyCurrentUser, kSettingsKey, name);
  if (!value || value->data.size() != 4) return 0xFFFFFFFFu;
  std::uint32_t n = 0;
  std::memcpy(&n, value->data.data(), 4);
  return n;
}

std::uint32_t RASAPI FailingHangUp(std::int32_t handle) {
  hungUp.push_back(handle);
  return 6;
}

const char* const kNotice =
    "Limite mensal atingido: a conex\xE3o ser\xE1 encerrada em 60 segundos. Para mant\xEA-la neste ciclo, "
    "escolha \"Manter conex\xE3o\" no menu do \xED" "cone.";

// A limit of 1 hour from yesterday, 50 minutes used, the hang-up on; a
// connection comes up at 21:00:15 and reaches the hour at 21:10:15.
class HangUpAtTheLimit : public LimitFixture {
 protected:
  void SetUp() override {
    hungUp.clear();
    Limit(1, 4);
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DesconectarLimite", 1);
    fakes.modules.Find("rasapi32.dll")->Export("RasHangUpA", &FakeHangUp);
    fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00"));
  }
  // Up to the poll that reaches the hour.
  void UpToTheHour() {
    CreateMainWindow();
    Connect(RASCS_Connected, 7, "Provedor");
    for (int i = 0; i < 41; ++i) Poll();
  }
  bool KeepOffered() const {
    const auto& items = FLinkhora->PopupMenu1->Items();
    return std::find(items.begin(), items.end(), FLinkhora->ManterConexao) != items.end();
  }
  std::string Log() const { return File(kLog); }
};

TEST_F(HangUpAtTheLimit, ToldThenHungUpSixtySecondsLaterAndTheNextPollLogsTheDrop) {
  UpToTheHour();
  ASSERT_EQ(backend.Balloons.size(), 2u);  // the share at start, then the notice in the whole limit's place
  EXPECT_EQ(backend.Balloons[1].Text, kNotice);
  EXPECT_TRUE(KeepOffered());
  EXPECT_EQ(FLinkhora->PopupMenu1->Items().back(), FLinkhora->Fechar1);
  for (int i = 0; i < 3; ++i) Poll();  // 21:10:30 .. 21:11:00
  EXPECT_TRUE(hungUp.empty());
  Poll();  // 21:11:15
  EXPECT_EQ(hungUp, std::vector<std::int32_t>{7});
  EXPECT_FALSE(KeepOffered());
  Poll();  // 21:11:30: listed no more
  EXPECT_EQ(Log(), C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00") + Stamp("21:00:15") +
                       " - Conectado \"Provedor\"\r\n" + D("21:11:30"));
  // Connected again past the limit: told again, hung up again.
  Connect(RASCS_Connected, 8, "Provedor");
  Poll();
  EXPECT_EQ(backend.Balloons.back().Text, kNotice);
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(hungUp, (std::vector<std::int32_t>{7, 8}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(HangUpAtTheLimit, AHangUpThatDidNotTakeIsNotRepeated) {
  fakes.modules.Find("rasapi32.dll")->Export("RasHangUpA", &FailingHangUp);
  UpToTheHour();
  for (int i = 0; i < 40; ++i) Poll();
  EXPECT_EQ(hungUp, std::vector<std::int32_t>{7});
}

TEST_F(HangUpAtTheLimit, KeptForTheCycleFromTheMenuAlsoAcrossARestart) {
  UpToTheHour();
  FLinkhora->ManterConexao->Click();
  EXPECT_FALSE(KeepOffered());
  for (int i = 0; i < 8; ++i) Poll();
  EXPECT_TRUE(hungUp.empty());
  EXPECT_EQ(Dword(fakes.registry, "ManterCiclo"), 20040104u);
  Exit();
  CreateMainWindow();
  for (int i = 0; i < 8; ++i) Poll();
  EXPECT_TRUE(hungUp.empty());
  EXPECT_EQ(std::count_if(backend.Balloons.begin(), backend.Balloons.end(),
                          [](const auto& b) { return b.Text == kNotice; }),
            1);  // told once, before it was kept
}

TEST_F(HangUpAtTheLimit, OlderShellsAskInABoxWhileTheCountdownRuns) {
  struct Case {
    int answer;
    std::vector<std::int32_t> hungUp;
  } cases[] = {{kIdYes, {}}, {7 /* IDNO */, {7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    backend.BalloonsSupported = false;
    backend.MessageBoxResult = c.answer;
    hungUp.clear();
    UpToTheHour();
    ASSERT_FALSE(backend.MessageBoxes.empty());
    EXPECT_EQ(backend.MessageBoxes.back().Text,
              "Limite mensal atingido: a conex\xE3o ser\xE1 encerrada em 60 segundos. Manter a conex\xE3o neste ciclo?");
    EXPECT_EQ(backend.MessageBoxes.back().Flags, kMbYesNo | kMbIconWarning);
    for (int i = 0; i < 5; ++i) Poll();
    EXPECT_EQ(hungUp, c.hungUp);
    Exit();
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "ManterCiclo", 0);
    Disconnect();
  }
}

TEST_F(HangUpAtTheLimit, ACyclePastItsLimitAtTheStartIsToldFirst) {
  fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 11:10:00"));
  Connect(RASCS_Connected, 7, "Provedor");
  CreateMainWindow();
  Poll();  // 21:00:15
  EXPECT_TRUE(hungUp.empty());
  EXPECT_EQ(backend.Balloons.back().Text, kNotice);
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(hungUp, std::vector<std::int32_t>{7});
}

TEST_F(HangUpAtTheLimit, WhereRasHasNoHangUpTheOptionIsNotOfferedAndNothingHangsUp) {
  fakes.modules.Find("rasapi32.dll")->RemoveExport("RasHangUpA");
  UpToTheHour();
  for (int i = 0; i < 8; ++i) Poll();
  EXPECT_TRUE(hungUp.empty());
  EXPECT_NE(backend.Balloons.back().Text, kNotice);
  FLinkhora->LimiteMensal->Click();
  EXPECT_FALSE(FLimite->CaixaDesconectar->Visible());
  FLimite->BotaoOK->Click();
  EXPECT_EQ(Dword(fakes.registry, "DesconectarLimite"), 1u);  // kept as it was
}

// The limit counts one connection: another one's session costs nothing,
// warns nothing and is never hung up. A session both carried counts whole.
TEST_F(HangUpAtTheLimit, OnlyTheCountedConnectionCountsAndIsHungUp) {
  fakes.registry.SetString(kHkeyCurrentUser, kSettingsKey, "ConexaoLimite", "A");
  fakes.files.SetFile(kLog, "04/01/2004 10:00:00 - Conectado \"A\"\r\n" + D("04/01/2004 10:50:00"));
  CreateMainWindow();
  Connect(RASCS_Connected, 8, "B");
  for (int i = 0; i < 60; ++i) Poll();  // 15 minutes of B alone
  EXPECT_EQ(SecondLine(), "0 h 50 min de 1 h (83%)");
  EXPECT_NE(backend.Balloons.back().Text, kNotice);
  Disconnect();
  Poll();  // 21:15:15
  EXPECT_EQ(SecondLine(), "0 h 50 min de 1 h (83%)");
  // A session of A, B joining it: it counts whole, as A's; B alone is hung
  // up never.
  Connect(RASCS_Connected, 7, "A");
  Poll();  // 21:15:30
  Connect(RASCS_Connected, 8, "B");
  for (int i = 0; i < 40; ++i) Poll();  // 21:25:30
  EXPECT_EQ(SecondLine(), "1 h 0 min de 1 h (100%)");
  EXPECT_EQ(backend.Balloons.back().Text, kNotice);
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(hungUp, std::vector<std::int32_t>{7});
}

TEST_F(HangUpAtTheLimit, TheBoxSetsTheOption) {
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DesconectarLimite", 0);
  CreateMainWindow();
  FLinkhora->LimiteMensal->Click();
  ASSERT_TRUE(FLimite->CaixaDesconectar->Visible());
  EXPECT_EQ(FLimite->CaixaDesconectar->Caption(), "Desconectar ao atingir o limite");
  EXPECT_FALSE(FLimite->CaixaDesconectar->Checked());
  FLimite->CaixaDesconectar->UserClicked(true);
  FLimite->BotaoOK->Click();
  EXPECT_EQ(Dword(fakes.registry, "DesconectarLimite"), 1u);
  EXPECT_TRUE(FLinkhora->Use.Settings.HangUp);
  FLinkhora->LimiteMensal->Click();
  EXPECT_TRUE(FLimite->CaixaDesconectar->Checked());
  // Which connections count: "Todas", or one of those seen.
  Connect(RASCS_Connected, 7, "Provedor");
  Poll();
  FLinkhora->LimiteMensal->Click();
  EXPECT_EQ(FLimite->ComboConexao->Items(), (std::vector<std::string>{"Todas", "Provedor"}));
  EXPECT_EQ(FLimite->ComboConexao->ItemIndex(), 0);
  FLimite->ComboConexao->Select(1);
  FLimite->BotaoOK->Click();
  EXPECT_EQ(fakes.registry.StringValue(kHkeyCurrentUser, kSettingsKey, "ConexaoLimite").value_or("<none>"),
            "Provedor");
  EXPECT_EQ(FLinkhora->Use.Settings.Connection, "Provedor");
  FLinkhora->LimiteMensal->Click();
  EXPECT_EQ(FLimite->ComboConexao->Text(), "Provedor");
  FLimite->ComboConexao->Select(0);
  FLimite->BotaoOK->Click();
  EXPECT_EQ(FLinkhora->Use.Settings.Connection, "");
}

}  // namespace

namespace {

// The countdown from the limit's box, outside a poll.
void SetHours(const char* hours) {
  FLinkhora->LimiteMensal->Click();
  FLimite->EditHoras->UserTyped(hours);
  FLimite->BotaoOK->Click();
}

int Notices(const std::vector<headless::BalloonRecord>& balloons) {
  return static_cast<int>(std::count_if(balloons.begin(), balloons.end(), [](const auto& b) { return b.Text == kNotice; }));
}

// A connection made again before the next poll, once the other went (a
// redial right after the hang-up): another connection past the limit, told
// of and hung up as the first.
TEST_F(HangUpAtTheLimit, AConnectionMadeAgainBeforeTheNextPollIsToldOfAndHungUp) {
  UpToTheHour();
  for (int i = 0; i < 4; ++i) Poll();
  ASSERT_EQ(hungUp, std::vector<std::int32_t>{7});
  Connect(RASCS_Connected, 9, "Provedor");
  Poll();
  EXPECT_EQ(Notices(backend.Balloons), 2);
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(hungUp, (std::vector<std::int32_t>{7, 9}));
}

// The limit taken away during the countdown and set again minutes later:
// the countdown starts anew, told first.
TEST_F(HangUpAtTheLimit, ALimitSetAgainAfterTheCountdownWasCutShortTellsFirst) {
  UpToTheHour();
  SetHours("0");
  for (int i = 0; i < 8; ++i) Poll();
  EXPECT_FALSE(KeepOffered());
  SetHours("1");
  EXPECT_TRUE(hungUp.empty());
  EXPECT_EQ(Notices(backend.Balloons), 2);
  EXPECT_TRUE(KeepOffered());
  for (int i = 0; i < 3; ++i) Poll();
  EXPECT_TRUE(hungUp.empty());
  Poll();
  EXPECT_EQ(hungUp, std::vector<std::int32_t>{7});
}

}  // namespace

namespace {

// "Todas", or one of the connections the logs name: one seen only last
// month too, with none up now.
TEST_F(HangUpAtTheLimit, TheBoxOffersTheConnectionsTheLogsName) {
  fakes.files.SetFile(LogOf("200312"), "30/12/2003 10:00:00 - Conectado \"Outro\"\r\n" + D("30/12/2003 11:00:00"));
  fakes.files.SetFile(kLog, "02/01/2004 10:00:00 - Conectado \"A\" \"Outro\"\r\n" + D("02/01/2004 10:50:00"));
  CreateMainWindow();
  Poll();
  FLinkhora->LimiteMensal->Click();
  EXPECT_EQ(FLimite->ComboConexao->Items(), (std::vector<std::string>{"Todas", "Outro", "A"}));
  FLimite->ComboConexao->Select(1);
  FLimite->BotaoOK->Click();
  EXPECT_EQ(FLinkhora->Use.Settings.Connection, "Outro");
}

}  // namespace

namespace {

// The clock moved with the link up splits the session at that poll; while
// the log is held its close is owed, and the tip adds it by the names of
// the session that closed, not of the one that opened at the jump.
TEST_F(HangUpAtTheLimit, ASessionSplitByTheClockCountsByItsOwnNamesWhileItsLinesAreOwed) {
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DesconectarLimite", 0);
  fakes.registry.SetString(kHkeyCurrentUser, kSettingsKey, "ConexaoLimite", "A");
  fakes.files.SetFile(kLog, "04/01/2004 10:00:00 - Conectado \"A\"\r\n" + D("04/01/2004 10:10:00"));
  CreateMainWindow();
  Connect(RASCS_Connected, 7, "A");
  Poll();  // 21:00:15
  Connect(RASCS_Connected, 8, "B");
  for (int i = 0; i < 40; ++i) Poll();  // 21:10:15, A and B
  rasState.connections.erase(rasState.connections.begin());  // B alone
  Poll();
  EXPECT_EQ(SecondLine(), "0 h 20 min de 1 h (33%)");
  fakes.files.LockFile(kLog);
  backend.SetDateTime(Now() + 10.0 / 1440);  // the clock set 10 minutes on
  Poll();
  EXPECT_EQ(SecondLine(), "0 h 20 min de 1 h (33%)");
}

}  // namespace
