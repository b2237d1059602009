// The allowance at work: the cycle's use with a running session, its figure
// in the tray tip, the two warnings once each (across restarts too), and the
// box that sets the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "LimitFixture.h"
#include "log/Allowance.h"
#include "app/LimiteU.h"
#include "vcl/Registry.h"

namespace {

using namespace apptest;
using winapi::kHkeyCurrentUser;

TEST(LimitFigures, UsageCaption) {
  struct Case {
    std::int64_t seconds;
    int hours;
    const char* caption;
  } cases[] = {
      {0, 40, "0 h 0 min de 40 h (0%)"},
      {36 * kHour + 12 * kMinute + 59, 40, "36 h 12 min de 40 h (90%)"},  // minutes and share cut down
      {50 * kMinute, 1, "0 h 50 min de 1 h (83%)"},
      {48 * kMinute - 1, 1, "0 h 47 min de 1 h (79%)"},
      {45 * kHour, 40, "45 h 0 min de 40 h (112%)"},
      {744 * kHour, 1, "744 h 0 min de 1 h (74400%)"},
  };
  for (const Case& c : cases) EXPECT_EQ(UsageCaption(c.seconds, c.hours), c.caption);
  // The longest first line and the longest figure within the limit share
  // the 63 characters every tray shows.
  EXPECT_LE(std::string("Desconectado em 05/01/2004 21:00:00\n").size() +
                UsageCaption(743 * kHour + 59 * kMinute, 744).size(),
            TRxTrayIcon::kMaxTipShown);
}

TEST(LimitFigures, TheWarningAUseReaches) {
  struct Case {
    std::int64_t seconds;
    TLimitSettings settings;
    TWarning reached;
  } cases[] = {
      {48 * kMinute - 1, {1, 1, 80}, TWarning::None},
      {48 * kMinute, {1, 1, 80}, TWarning::Share},
      {kHour - 1, {1, 1, 80}, TWarning::Share},
      {kHour, {1, 1, 80}, TWarning::Whole},
      {kHour, {1, 1, 100}, TWarning::Whole},
      {kHour - 1, {1, 1, 100}, TWarning::None},
      {500 * kHour, {0, 1, 80}, TWarning::None},  // no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(WarningReached(c.seconds, c.settings), c.reached);
  }
}

class CycleUseNow : public FakeDisk {};

// The closed sessions of both month logs and the running one up to the last
// poll, each cut where the cycle starts.
TEST_F(CycleUseNow, TheCyclesSumWithARunningSession) {
  fakes.files.SetFile(LogOf("200312"), C("14/12/2003 23:00:00") + D("15/12/2003 01:00:00") +  // 60 min in
                                           C("20/12/2003 10:00:00") + D("20/12/2003 10:30:00"));  // 30
  fakes.files.SetFile(kLog, C("02/01/2004 08:00:00") + D("02/01/2004 09:00:00") +  // 60
                                C("20:30:00"));  // running
  struct Case {
    const char* name;
    int startDay;
    TDateTime sessionStart;
    std::int64_t seconds;
  } cases[] = {
      {"a cycle over two month logs", 15, EncodeDateTime(2004, 1, 5, 20, 30, 0, 0), (60 + 30 + 60 + 30) * kMinute},
      {"a session across the cycle's start", 5, EncodeDateTime(2004, 1, 4, 23, 0, 0, 0), 21 * kHour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCycleUse use;
    use.Settings = TLimitSettings{40, c.startDay, 80};
    use.Recount(kStart);
    EXPECT_EQ(use.Seconds(true, c.sessionStart, kStart), c.seconds);
  }
  TCycleUse use;
  use.Settings = TLimitSettings{40, 15, 80};
  EXPECT_TRUE(use.NeedsRecount(kStart));
  use.Recount(kStart);
  EXPECT_EQ(use.Seconds(false, 0, 0), (60 + 30 + 60) * kMinute);
  EXPECT_FALSE(use.NeedsRecount(kStart + 9));          // 14 January: the same cycle
  EXPECT_TRUE(use.NeedsRecount(EncodeDate(2004, 1, 15)));  // the next one
}

class Warnings : public FakeDisk {
 protected:
  // A run of the program: what it knows of the warnings starts afresh.
  TCycleUse Run(TLimitSettings settings = {1, 1, 80}) {
    TCycleUse use;
    use.Settings = settings;
    use.Recount(kStart);
    return use;
  }
};

TEST_F(Warnings, EachThresholdOnceACycleAndNotAgainAfterARestart) {
  TCycleUse use = Run();
  EXPECT_EQ(use.WarningDue(47 * kMinute), TWarning::None);
  EXPECT_EQ(use.WarningDue(48 * kMinute), TWarning::Share);
  EXPECT_EQ(use.WarningDue(50 * kMinute), TWarning::None);
  EXPECT_EQ(use.WarningDue(59 * kMinute), TWarning::None);
  EXPECT_EQ(use.WarningDue(kHour), TWarning::Whole);
  EXPECT_EQ(use.WarningDue(2 * kHour), TWarning::None);
  // As the registry keeps them: the cycle's start.
  const auto share = fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "AvisoCiclo");
  ASSERT_TRUE(share.has_value());
  EXPECT_EQ(share->type, winapi::kRegDword);
  EXPECT_EQ(WarnedCycle(TWarning::Share), 20040101u);
  EXPECT_EQ(WarnedCycle(TWarning::Whole), 20040101u);

  TCycleUse again = Run();
  EXPECT_EQ(again.WarningDue(50 * kMinute), TWarning::None);
  EXPECT_EQ(again.WarningDue(2 * kHour), TWarning::None);

  // The next cycle warns again.
  TCycleUse next;
  next.Settings = TLimitSettings{1, 1, 80};
  next.Recount(EncodeDate(2004, 2, 3));
  EXPECT_EQ(next.WarningDue(50 * kMinute), TWarning::Share);
}

TEST_F(Warnings, BothReachedAtOnceTellOnlyTheWholeLimit) {
  TCycleUse use = Run();
  EXPECT_EQ(use.WarningDue(70 * kMinute), TWarning::Whole);
  EXPECT_EQ(use.WarningDue(70 * kMinute), TWarning::None);
  EXPECT_EQ(Run().WarningDue(50 * kMinute), TWarning::None);
}

TEST_F(Warnings, ARegistryThatKeepsNothingStillWarnsOnceARun) {
  fakes.registry.FailSetValue(5);
  TCycleUse use = Run();
  EXPECT_EQ(use.WarningDue(50 * kMinute), TWarning::Share);
  EXPECT_EQ(use.WarningDue(50 * kMinute), TWarning::None);
  EXPECT_EQ(WarnedCycle(TWarning::Share), 0u);
}

TEST_F(Warnings, AValueOfAnotherTypeNamesNoCycle) {
  fakes.registry.SetString(kHkeyCurrentUser, kSettingsKey, "AvisoCiclo", "20040101");
  EXPECT_EQ(Run().WarningDue(50 * kMinute), TWarning::Share);
}

// ---------------------------------------------------------------- the program

// A limit of 1 hour from yesterday, 50 minutes used: the figure in the
// tip, the warning at start, once. Each warning tells the forecast, no
// tariff needed: 50 minutes in 1.875 of 31 days is 826.7 minutes, 14 h.
class LimitInTheTray : public LimitFixture {
 protected:
  void SetUp() override {
    Limit(1, 4);
    fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00"));
  }
  std::size_t LogReads() const {
    const auto trace = fakes.files.Trace();
    return static_cast<std::size_t>(std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
      return line.rfind("read Linkhora 2", 0) == 0;
    }));
  }
};

TEST_F(LimitInTheTray, TheTipShowsTheCyclesUseAndTheWarningComesOnce) {
  CreateMainWindow();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora\n0 h 50 min de 1 h (83%)");
  ASSERT_EQ(backend.Balloons.size(), 1u);
  EXPECT_EQ(backend.Balloons[0].Title, "Linkhora");
  EXPECT_EQ(backend.Balloons[0].Text,
            "Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de 04/01 a 03/02. "
            "Previs\xE3o para o fim do ciclo: 14 h.");
  EXPECT_TRUE(Boxes().empty());

  Connect();
  Poll();  // 21:00:15, the session opens
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:15");
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Conectado desde 05/01/2004 21:00:15\n0 h 50 min de 1 h (83%)");
  fakes.files.ClearCalls();
  for (int i = 0; i < 36; ++i) Poll();  // 9 minutes on
  EXPECT_EQ(SecondLine(), "0 h 59 min de 1 h (98%)");
  EXPECT_EQ(LogReads(), 0u);  // the running session counts from what is known
  EXPECT_EQ(backend.Balloons.size(), 1u);
  for (int i = 0; i < 4; ++i) Poll();  // 21:10:15: the whole hour
  EXPECT_EQ(SecondLine(), "1 h 0 min de 1 h (100%)");
  ASSERT_EQ(backend.Balloons.size(), 2u);
  EXPECT_EQ(backend.Balloons[1].Text,
            "Limite mensal atingido: 1 h 0 min de 1 h (100%) usados no ciclo de 04/01 a 03/02. "
            "As horas al\xE9m do limite s\xE3o cobradas \xE0 parte. Previs\xE3o para o fim do ciclo: 16 h.");
  Disconnect();
  Poll();  // 21:10:30: read again from the logs, the closed session in them
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Desconectado em 05/01/2004 21:10:30\n1 h 0 min de 1 h (100%)");
  EXPECT_GT(LogReads(), 0u);

  Exit();
  CreateMainWindow();
  EXPECT_EQ(SecondLine(), "1 h 0 min de 1 h (100%)");
  EXPECT_EQ(backend.Balloons.size(), 2u);  // not again after a restart
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LimitInTheTray, WhereTheShellHasNoBalloonsABox) {
  backend.BalloonsSupported = false;
  CreateMainWindow();
  ASSERT_EQ(backend.MessageBoxes.size(), 1u);
  EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  EXPECT_EQ(backend.MessageBoxes[0].Flags, kMbOk | kMbIconWarning);
  EXPECT_EQ(backend.MessageBoxes[0].Text,
            "Aviso do limite mensal: 0 h 50 min de 1 h (83%) usados no ciclo de 04/01 a 03/02. "
            "Previs\xE3o para o fim do ciclo: 14 h.");
  Poll();
  Poll();
  EXPECT_EQ(backend.MessageBoxes.size(), 1u);
}

// No tariff: the forecast's own warning gives the hours alone. 10 h in
// 4.875 of 31 days heads for 63.6 h, past the 20 h before the share's 16 h.
TEST_F(LimitInTheTray, TheForecastWarnsWithoutATariff) {
  Limit(20, 1);
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 20:00:00"));
  CreateMainWindow();
  ASSERT_EQ(backend.Balloons.size(), 1u);
  EXPECT_EQ(backend.Balloons[0].Text,
            "Aviso do limite mensal: neste ritmo, o ciclo de 01/01 a 31/01 passar\xE1 de 20 h. "
            "Previs\xE3o para o fim do ciclo: 64 h.");
  EXPECT_EQ(ForecastWarnedCycle(), 20040101u);
  Poll();
  EXPECT_EQ(backend.Balloons.size(), 1u);
}

TEST_F(LimitInTheTray, WithNoLimitTheTipIsTheStateAlone) {
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "LimiteHoras", 0);
  CreateMainWindow();
  Connect();
  Poll();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Conectado desde 05/01/2004 21:00:15");
  EXPECT_TRUE(backend.Balloons.empty());
}

// The limit changed outside the box (the box of a copy in another folder,
// which shares the user's settings, or by hand): the tip and the warnings
// follow at the next poll, and a poll that finds it as it was tells nothing again.
TEST_F(LimitInTheTray, ChangedOutsideTheBoxItShowsAtTheNextPoll) {
  CreateMainWindow();
  ASSERT_EQ(backend.Balloons.size(), 1u);
  Limit(2, 4);
  Poll();
  EXPECT_EQ(SecondLine(), "0 h 50 min de 2 h (41%)");
  ASSERT_EQ(backend.Balloons.size(), 2u);
  EXPECT_EQ(backend.Balloons[1].Text,
            "Aviso do limite mensal: neste ritmo, o ciclo de 04/01 a 03/02 passar\xE1 de 2 h. "
            "Previs\xE3o para o fim do ciclo: 14 h.");
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "AvisoPorcento", 40);
  Poll();
  ASSERT_EQ(backend.Balloons.size(), 3u);
  EXPECT_EQ(backend.Balloons[2].Text,
            "Aviso do limite mensal: 0 h 50 min de 2 h (41%) usados no ciclo de 04/01 a 03/02. "
            "Previs\xE3o para o fim do ciclo: 14 h.");
  Poll();
  Poll();
  EXPECT_EQ(backend.Balloons.size(), 3u);
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "LimiteHoras", 0);
  Poll();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");
}

// ---------------------------------------------------------------- the box

class LimitBox : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
  void Open() {
    ASSERT_EQ(FLinkhora->PopupMenu1->Items().size(), 4u);
    ASSERT_EQ(FLinkhora->PopupMenu1->Items()[1], FLinkhora->LimiteMensal);
    FLinkhora->LimiteMensal->Click();
    ASSERT_NE(FLimite, nullptr);
    ASSERT_TRUE(FLimite->Visible());
  }
  void Type(const std::string& hours, const std::string& day, const std::string& share) {
    FLimite->EditHoras->UserTyped(hours);
    FLimite->EditDia->UserTyped(day);
    FLimite->EditAviso->UserTyped(share);
  }
};

TEST_F(LimitBox, ShowsTheSettingsInForceAndSavesWhatReads) {
  EXPECT_EQ(FLinkhora->PopupMenu1->Items()[3]->Caption(), "Fechar");
  Open();
  EXPECT_EQ(FLinkhora->LimiteMensal->Caption(), "Limite mensal...");
  EXPECT_EQ(FLimite->Caption(), "Limite mensal");
  EXPECT_EQ(FLimite->BorderStyle, bsDialog);
  EXPECT_EQ(FLimite->EditHoras->Text(), "0");
  EXPECT_EQ(FLimite->EditDia->Text(), "1");
  EXPECT_EQ(FLimite->EditAviso->Text(), "80");
  EXPECT_EQ(FLimite->BotaoOK->Caption(), "OK");
  EXPECT_EQ(FLimite->BotaoCancelar->Caption(), "Cancelar");

  Type(" 40 ", "15", "90%");
  FLimite->BotaoOK->Click();
  EXPECT_FALSE(FLimite->Visible());
  EXPECT_EQ(ReadLimitSettings(), (TLimitSettings{40, 15, 90}));
  // The tip shows the figure at once.
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora\n0 h 0 min de 40 h (0%)");

  Open();
  EXPECT_EQ(FLimite->EditHoras->Text(), "40");
  Type("0", "15", "90");
  FLimite->BotaoOK->Click();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");
}

TEST_F(LimitBox, CancelarSavesNothing) {
  Open();
  Type("40", "15", "90");
  FLimite->BotaoCancelar->Click();
  EXPECT_FALSE(FLimite->Visible());
  EXPECT_EQ(FLimite->ModalResult, kIdCancel);
  EXPECT_FALSE(fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "LimiteHoras").has_value());
}

TEST_F(LimitBox, BadInputIsRefusedInTheBoxWithNothingSaved) {
  const std::string hours = "Horas por ciclo: digite um n\xFAmero inteiro de 0 a 744 (0 = sem limite).";
  const std::string day = "Dia de in\xED" "cio: digite um dia de 1 a 28.";
  const std::string share = "Aviso: digite uma porcentagem de 1 a 100.";
  struct Case {
    const char* hours;
    const char* day;
    const char* share;
    const std::string& refusal;
  } cases[] = {
      {"", "1", "80", hours},       {"  ", "1", "80", hours},   {"quarenta", "1", "80", hours},
      {"40h", "1", "80", hours},    {"-5", "1", "80", hours},   {"4.5", "1", "80", hours},
      {"745", "1", "80", hours},    {"99999", "1", "80", hours},
      {"40", "", "80", day},        {"40", "0", "80", day},     {"40", "29", "80", day},
      {"40", "31", "80", day},      {"40", "-1", "80", day},    {"40", "dez", "80", day},
      {"40", "1", "", share},       {"40", "1", "0", share},    {"40", "1", "101", share},
      {"40", "1", "150%", share},   {"40", "1", "-80", share},  {"40", "1", "oitenta", share},
      {"abc", "0", "200", hours},  // the first field that does not read
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hours) + " | " + c.day + " | " + c.share);
    Type(c.hours, c.day, c.share);
    FLimite->BotaoOK->Click();
    EXPECT_EQ(FLimite->LabelRecusa->Caption(), c.refusal);
    EXPECT_TRUE(FLimite->Visible());
    EXPECT_FALSE(fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "LimiteHoras").has_value());
  }
  // Put right, it goes through and the refusal goes.
  Type("40", "28", "100");
  FLimite->BotaoOK->Click();
  EXPECT_EQ(FLimite->LabelRecusa->Caption(), "");
  EXPECT_FALSE(FLimite->Visible());
  EXPECT_EQ(ReadLimitSettings(), (TLimitSettings{40, 28, 100}));
}

// New settings may warn at once, even of a threshold told before.
TEST_F(LimitBox, NewSettingsWarnAgain) {
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:50:00"));
  Open();
  Type("1", "1", "80");
  FLimite->BotaoOK->Click();
  ASSERT_EQ(backend.Balloons.size(), 1u);
  Open();
  Type("1", "1", "80");  // the same: nothing new to tell
  FLimite->BotaoOK->Click();
  EXPECT_EQ(backend.Balloons.size(), 1u);
  Open();
  Type("1", "1", "70");
  FLimite->BotaoOK->Click();
  EXPECT_EQ(backend.Balloons.size(), 2u);
}

TEST_F(LimitBox, ARegistryThatRefusesKeepsTheBoxOpen) {
  fakes.registry.FailSetValue(5);
  Open();
  Type("40", "15", "90");
  FLimite->BotaoOK->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to set data for 'LimiteHoras'"});
  EXPECT_TRUE(FLimite->Visible());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");
}

// The box lays itself out from its texts' widths: whatever face the system
// puts in place of MS Sans Serif, and at any scale, no label runs under its
// field and nothing leaves the box.
TEST_F(LimitBox, NoLabelRunsUnderItsFieldWhateverTheFont) {
  struct Case {
    const char* name;
    int dpi;
    double perChar;  // pixels a character at 11 pixels high; 0: the recording canvas's 6
  } cases[] = {
      {"MS Sans Serif's widths", 96, 0},
      {"a wider face, as Wine's", 96, 6.6},
      {"a much wider face", 96, 9},
      {"a wider face at 144 dpi", 144, 6.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exit();
    if (FLimite != nullptr) TComponent::Free(FLimite);
    backend.ScreenDpi = c.dpi;
    backend.TextWidthOf = nullptr;
    if (c.perChar > 0)
      backend.TextWidthOf = [perChar = c.perChar](const std::string& text, const TFont& font) {
        return static_cast<int>(std::lround(text.size() * perChar * std::abs(font.Height) / 11));
      };
    CreateMainWindow();
    Open();
    auto width = [this](const TControl* control) { return backend.TextWidth(control->Caption(), control->Font()); };
    const std::pair<TLabel*, TEdit*> rows[] = {
        {FLimite->LabelHoras, FLimite->EditHoras}, {FLimite->LabelDia, FLimite->EditDia},
        {FLimite->LabelAviso, FLimite->EditAviso}};
    for (const auto& [label, edit] : rows) {
      EXPECT_LT(label->Left() + width(label), edit->Left()) << label->Caption();
      EXPECT_LE(edit->Left() + edit->Width(), FLimite->ClientWidth()) << edit->Name;
    }
    EXPECT_LE(FLimite->BotaoOK->Left() + FLimite->BotaoOK->Width(), FLimite->BotaoCancelar->Left());
    EXPECT_LE(FLimite->BotaoCancelar->Left() + FLimite->BotaoCancelar->Width(), FLimite->ClientWidth());
    EXPECT_LE(FLimite->LabelRecusa->Left() + FLimite->LabelRecusa->Width(), FLimite->ClientWidth());
    FLimite->BotaoCancelar->Click();
  }
}

}  // namespace
