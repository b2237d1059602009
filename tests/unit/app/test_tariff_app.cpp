// The tariff at work in the program: its box from the tray menu, the
// cycle's cost in the tray tip, the forecast in the warnings and its own
// warning once a cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "LimitFixture.h"
#include "app/TarifaU.h"
#include "log/Allowance.h"
#include "log/Tariff.h"

namespace {

using namespace apptest;
using winapi::kHkeyCurrentUser;

TTariff Plan() {
  TTariff t;
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.IncrementSeconds = 60;
  return t;
}

// ---------------------------------------------------------------- the tip

TEST(TariffFigures, TheCostBesideTheHoursWithinTheTipsRoom) {
  winapi::fakes::InstalledFakes fakes;
  struct Case {
    std::int64_t seconds;
    int hours;
    std::int64_t cents;
    const char* caption;
  } cases[] = {
      {0, 40, 2990, "0 h 0 min de 40 h, R$ 29,90"},                 // the share goes
      {23 * kHour + 10 * kMinute, 20, 3782, "23 h de 20 h, R$ 37,82"},  // and the minutes
      {600 * kHour, 744, 9999999, "600 h, R$ 99.999,99"},           // and the limit
      {5 * kHour + 3 * kMinute, 0, 150, "5 h 3 min, R$ 1,50"},      // no limit
      {700 * kHour, 0, 123456789, "700 h, R$ 1.234.567,89"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const std::string caption = UsageCostCaption(c.seconds, c.hours, c.cents);
    EXPECT_EQ(caption, c.caption);
    EXPECT_LE(std::string("Desconectado em 05/01/2004 21:00:00\n").size() + caption.size(), TRxTrayIcon::kMaxTipShown);
  }
}

// A plan of 20 h from the 1st; 5 January, 21:00.
class TariffInTheTray : public LimitFixture {
 protected:
  void SetUp() override {
    Limit(20, 1);
    WriteTariff(Plan());
  }
};

// The issue's month: 23 h 10 min used, R$ 37,82, with the running session
// priced up to the last poll.
TEST_F(TariffInTheTray, TheTipGivesTheCyclesCost) {
  fakes.files.SetFile(kLog, C("02/01/2004 00:00:00") + D("02/01/2004 23:00:00"));
  CreateMainWindow();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora\n23 h de 20 h, R$ 37,40");
  Connect();
  for (int i = 0; i < 40; ++i) Poll();  // 21:10:00, 9 min 45 s open: 10 started minutes
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Conectado desde 05/01/2004 21:00:15\n23 h de 20 h, R$ 37,82");
  Disconnect();
  Poll();
  EXPECT_EQ(SecondLine(), "23 h de 20 h, R$ 37,82");
}

TEST_F(TariffInTheTray, WithoutALimitTheHoursAndTheCost) {
  Limit(0, 1);
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 12:30:00"));
  CreateMainWindow();
  EXPECT_EQ(SecondLine(), "2 h 30 min, R$ 29,90");
  EXPECT_TRUE(backend.Balloons.empty());
}

// 10 h in 4 days and 21 hours of a 31-day cycle: at that pace 63.6 h, past
// the 20 h before the 16 h of the share. Beyond the allowance at R$ 2,50:
// (36000 s x 31 / 4.875 - 72000 s) x 2,50 / 3600 s = R$ 108,97, and the plan.
TEST_F(TariffInTheTray, TheForecastWarnsOnceACyclePastTheAllowance) {
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 20:00:00"));
  CreateMainWindow();
  ASSERT_EQ(backend.Balloons.size(), 1u);
  EXPECT_EQ(backend.Balloons[0].Text,
            "Aviso do limite mensal: neste ritmo, o ciclo de 01/01 a 31/01 passar\xE1 de 20 h. "
            "Previs\xE3o para o fim do ciclo: 64 h, R$ 138,87.");
  EXPECT_EQ(ForecastWarnedCycle(), 20040101u);
  Poll();
  Exit();
  CreateMainWindow();
  EXPECT_EQ(backend.Balloons.size(), 1u);  // not again after a restart
}

// 17 h used: the share's warning, with the forecast in its text.
TEST_F(TariffInTheTray, TheSharesWarningTellsTheForecast) {
  fakes.files.SetFile(kLog, C("02/01/2004 04:00:00") + D("02/01/2004 21:00:00"));
  CreateMainWindow();
  ASSERT_EQ(backend.Balloons.size(), 1u);
  EXPECT_EQ(backend.Balloons[0].Text,
            "Aviso do limite mensal: 17 h 0 min de 20 h (85%) usados no ciclo de 01/01 a 31/01. "
            "Previs\xE3o para o fim do ciclo: 108 h, R$ 250,16.");
  EXPECT_EQ(ForecastWarnedCycle(), 0u);  // the share's said more
}

// On the cycle's first day there is too little to go on.
TEST_F(TariffInTheTray, NoForecastOnTheCyclesFirstDay) {
  Limit(20, 5);
  fakes.files.SetFile(kLog, C("05/01/2004 10:00:00") + D("05/01/2004 20:00:00"));
  CreateMainWindow();
  EXPECT_TRUE(backend.Balloons.empty());
  EXPECT_EQ(SecondLine(), "10 h de 20 h, R$ 29,90");
}

// A tariff changed outside the box (the box of a copy in another folder,
// which shares the user's settings, or by hand): the tip and an open
// history follow at the next poll; one that reads as none takes the cost away.
class TariffChanged : public TariffInTheTray {
 protected:
  void TearDown() override { FHistorico = nullptr; }
};

TEST_F(TariffChanged, OutsideTheBoxItShowsAtTheNextPoll) {
  Limit(0, 1);
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 12:30:00"));
  CreateMainWindow();
  CreateHistory();
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_EQ(SecondLine(), "2 h 30 min, R$ 29,90");
  TTariff dearer = Plan();
  dearer.PlanCents = 4990;
  WriteTariff(dearer);
  Poll();
  backend.AdvanceTime(10);  // the history's refresh comes just after
  EXPECT_EQ(SecondLine(), "2 h 30 min, R$ 49,90");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0].back(), "R$ 49,90");
  fakes.registry.SetString(kHkeyCurrentUser, kSettingsKey, "PrecoPlano", "4990");
  Poll();
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");
}

// ---------------------------------------------------------------- the box

class TariffBox : public LimitFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
  void Open() {
    ASSERT_EQ(FLinkhora->PopupMenu1->Items()[2], FLinkhora->Tarifa);
    FLinkhora->Tarifa->Click();
    ASSERT_NE(FTarifa, nullptr);
    ASSERT_TRUE(FTarifa->Visible());
  }
  std::vector<TEdit*> Edits() const {
    std::vector<TEdit*> edits{FTarifa->Plano.Edit,    FTarifa->Excedente.Edit, FTarifa->Hora.Edit,
                              FTarifa->Reduzida.Edit, FTarifa->Conexao.Edit,   FTarifa->Incremento.Edit};
    for (const auto& day : FTarifa->Dias) edits.push_back(day.Edit);
    return edits;
  }
  bool Saved() const { return fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "PrecoPlano").has_value(); }
};

TEST_F(TariffBox, SavesWhatReadsAndShowsItAgain) {
  EXPECT_EQ(FLinkhora->Tarifa->Caption(), "Tarifa...");
  Open();
  EXPECT_EQ(FTarifa->Caption(), "Tarifa");
  for (TEdit* edit : Edits()) EXPECT_EQ(edit->Text(), edit == FTarifa->Incremento.Edit ? "0" : "") << edit->Name;
  FTarifa->Plano.Edit->UserTyped(" R$ 29,90 ");
  FTarifa->Excedente.Edit->UserTyped("2,5");
  FTarifa->Hora.Edit->UserTyped("3");
  FTarifa->Reduzida.Edit->UserTyped("1,20");
  FTarifa->Conexao.Edit->UserTyped("0,10");
  FTarifa->Incremento.Edit->UserTyped("5");
  FTarifa->Dias[6].Edit->UserTyped("0-6, 14:00-24:00");
  FTarifa->Dias[0].Edit->UserTyped("0-24");
  FTarifa->BotaoOK->Click();
  EXPECT_FALSE(FTarifa->Visible());
  TTariff expected{2990, 250, 300, 120, {HoursMask(0, 24), 0, 0, 0, 0, 0, HoursMask(0, 6) | HoursMask(14, 24)}, 10, 300};
  EXPECT_EQ(ReadTariff(), expected);
  EXPECT_EQ(SecondLine(), "0 h 0 min, R$ 29,90");  // at once, without a limit

  Open();
  EXPECT_EQ(FTarifa->Plano.Edit->Text(), "R$ 29,90");
  EXPECT_EQ(FTarifa->Excedente.Edit->Text(), "R$ 2,50");
  EXPECT_EQ(FTarifa->Incremento.Edit->Text(), "5");
  EXPECT_EQ(FTarifa->Dias[6].Edit->Text(), "00-06,14-24");
  EXPECT_EQ(FTarifa->Dias[1].Edit->Text(), "");
  // Every price blank charges nothing: no tariff, the tip as it was.
  for (TEdit* edit : {FTarifa->Plano.Edit, FTarifa->Excedente.Edit, FTarifa->Hora.Edit, FTarifa->Reduzida.Edit,
                      FTarifa->Conexao.Edit})
    edit->UserTyped("");
  FTarifa->BotaoOK->Click();
  EXPECT_FALSE(ReadTariff().has_value());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");
}

// The increment as minutes, or seconds where it is no whole minute: what
// the box shows reads back as it was.
TEST_F(TariffBox, TheIncrementReadsBackAsItWas) {
  struct Case {
    std::uint32_t seconds;
    const char* shown;
  } cases[] = {{1, "0"}, {60, "1"}, {300, "5"}, {3600, "60"}, {30, "30 s"}, {90, "90 s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TTariff t = Plan();
    t.IncrementSeconds = c.seconds;
    EXPECT_EQ(TariffInputOf(t).Increment, c.shown);
    TTariff read;
    ASSERT_EQ(ReadTariffInput(TariffInputOf(t), read), "");
    EXPECT_EQ(read, t);
  }
}

TEST_F(TariffBox, CancelarSavesNothing) {
  Open();
  FTarifa->Plano.Edit->UserTyped("29,90");
  FTarifa->BotaoCancelar->Click();
  EXPECT_FALSE(FTarifa->Visible());
  EXPECT_FALSE(Saved());
}

TEST_F(TariffBox, BadInputIsRefusedInTheBoxWithNothingSaved) {
  const std::string plan = "Pre\xE7o do plano: digite um valor de at\xE9 R$ 99.999,99, como R$ 29,90 (vazio = nada).";
  const std::string excess =
      "Hora al\xE9m do limite: digite um valor de at\xE9 R$ 99.999,99, como R$ 29,90 (vazio = nada).";
  const std::string dearer = "Pre\xE7o da hora reduzida: n\xE3o pode passar do pre\xE7o da hora.";
  const std::string increment =
      "Cobran\xE7" "a: digite os minutos de cada bloco, de 0 a 60 (0 = por segundo), ou segundos, como 30 s.";
  const std::string saturday = "S\xE1" "bado: digite horas inteiras, como 00-06,14-24 (vazio = nenhuma).";
  struct Case {
    int field;  // as Edits() lists them
    const char* typed;
    const std::string& refusal;
  };
  const Case cases[] = {
      {0, "trinta", plan},     {0, "29.90", plan},    {0, "-5", plan},
      {0, "29,905", plan},     {0, "1.23,00", plan},  {0, "100.000,00", plan},
      {0, "R$", plan},         {0, "29,90 US$", plan}, {1, "2,5x", excess},
      {3, "1,20", dearer},  // dearer than the hour's, which is blank
      {5, "61", increment},    {5, "-1", increment},  {5, "", increment},
      {5, "0 s", increment},   {5, "3601 s", increment}, {5, "meio", increment},
      {12, "14-25", saturday}, {12, "6-0", saturday}, {12, "0-6,", saturday},
      {12, "6", saturday},     {12, "0:30-6", saturday}, {12, "noite", saturday},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + ": " + c.typed);
    FTarifa->ShowTariff(std::nullopt);
    Edits()[static_cast<std::size_t>(c.field)]->UserTyped(c.typed);
    FTarifa->BotaoOK->Click();
    EXPECT_EQ(FTarifa->LabelRecusa->Caption(), c.refusal);
    EXPECT_TRUE(FTarifa->Visible());
    EXPECT_FALSE(Saved());
  }
  // The first field that does not read is the one told.
  FTarifa->Excedente.Edit->UserTyped("x");
  FTarifa->Dias[6].Edit->UserTyped("x");
  FTarifa->BotaoOK->Click();
  EXPECT_EQ(FTarifa->LabelRecusa->Caption(), excess);
  // Put right, it goes through and the refusal goes.
  FTarifa->ShowTariff(std::nullopt);
  FTarifa->Plano.Edit->UserTyped("29,90");
  FTarifa->BotaoOK->Click();
  EXPECT_EQ(FTarifa->LabelRecusa->Caption(), "");
  EXPECT_TRUE(Saved());
}

// Under any currency settings, what the box shows reads back as it was:
// OK on a box left as it opened saves the same cents, and the amounts its
// refusal gives as examples are ones it takes. Settings of fewer than two
// decimals would round the cents away, of more would show digits it refused.
TEST_F(TariffBox, WhatItShowsReadsBackWhateverTheCurrencySettings) {
  using Currency = winapi::fakes::FakeSystem::Currency;
  struct Case {
    const char* what;
    Currency currency;
  } cases[] = {
      {"Brazil", Currency{}},
      {"no decimals", Currency{"R$", false, true, 0, ",", "."}},
      {"one decimal", Currency{"R$", false, true, 1, ",", "."}},
      {"three decimals", Currency{"R$", false, true, 3, ",", "."}},
      {"the symbol after, blanks between the thousands", Currency{"\x80", true, true, 2, ",", " "}},
      {"the United States", Currency{"$", false, false, 2, ".", ","}},
      {"Switzerland", Currency{"Fr.", false, true, 2, ".", "'"}},
      {"no symbol, no grouping", Currency{"", false, false, 2, ",", ""}},
  };
  TTariff t;
  t.PlanCents = 2995;
  t.ExcessHourCents = 1;
  t.HourCents = 1234567;
  t.ReducedHourCents = 5;
  t.ConnectionCents = kMaxCents;
  t.IncrementSeconds = 60;
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes.system.SetCurrency(c.currency);
    FTarifa->ShowTariff(t);
    FTarifa->BotaoOK->Click();
    EXPECT_EQ(FTarifa->LabelRecusa->Caption(), "") << FTarifa->Plano.Edit->Text();
    EXPECT_EQ(ReadTariff(), t) << FTarifa->Plano.Edit->Text();
    // The refusal's figures: the most a field takes, and the example.
    Open();
    FTarifa->Plano.Edit->UserTyped("x");
    FTarifa->BotaoOK->Click();
    const std::string refusal = FTarifa->LabelRecusa->Caption();
    const std::size_t most = refusal.find("at\xE9 ") + 4, example = refusal.find(", como ") + 7;
    std::uint32_t cents = 0;
    EXPECT_TRUE(ReadMoney(refusal.substr(most, refusal.find(", como ") - most), cents)) << refusal;
    EXPECT_EQ(cents, kMaxCents) << refusal;
    EXPECT_TRUE(ReadMoney(refusal.substr(example, refusal.find(" (vazio") - example), cents)) << refusal;
    EXPECT_EQ(cents, 2990u) << refusal;
  }
  FTarifa->BotaoCancelar->Click();
}

TEST_F(TariffBox, ARegistryThatRefusesKeepsTheBoxOpen) {
  fakes.registry.FailSetValue(5);
  Open();
  FTarifa->Plano.Edit->UserTyped("29,90");
  FTarifa->BotaoOK->Click();
  // The first value a save writes: the mark of a save under way.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to set data for 'TarifaIncompleta'"});
  EXPECT_TRUE(FTarifa->Visible());
  EXPECT_FALSE(Saved());
}

// A registry that refuses a value halfway through: what was there before
// stays, a tariff or none, and never half of the new one beside half of the
// old (a price nobody typed).
TEST_F(TariffBox, AWriteRefusedHalfwayLeavesWhatWasThere) {
  TTariff old = Plan();
  old.HourCents = 300;
  old.ReducedHourCents = 120;
  old.ReducedHours[0] = kAllHours;
  for (const std::optional<TTariff>& before : {std::optional<TTariff>(old), std::optional<TTariff>(TTariff{})}) {
    SCOPED_TRACE(before->PlanCents);
    WriteTariff(*before);  // none: the values a tariff cleared in the box leaves
    fakes.registry.FailSetValue(5, "PrecoHoraReduzida");
    Open();
    FTarifa->Plano.Edit->UserTyped("49,90");
    FTarifa->Hora.Edit->UserTyped("1,00");
    FTarifa->Reduzida.Edit->UserTyped("0,50");
    FTarifa->BotaoOK->Click();
    EXPECT_TRUE(FTarifa->Visible());
    EXPECT_EQ(ReadTariff(), before->PlanCents != 0 ? before : std::nullopt);
    EXPECT_EQ(fakes.registry.Value(kHkeyCurrentUser, kSettingsKey, "PrecoPlano")->data,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(before->PlanCents),
                                         static_cast<std::uint8_t>(before->PlanCents >> 8), 0, 0}));
    FTarifa->BotaoCancelar->Click();
    fakes.registry.ClearSetFailures();
  }
}

// Laid out from the texts' widths, as the limit's box: no label under its
// field, nothing out of the box, whatever the face.
TEST_F(TariffBox, NoLabelRunsUnderItsFieldWhateverTheFont) {
  for (double perChar : {0.0, 6.6, 9.0}) {
    SCOPED_TRACE(perChar);
    Exit();
    if (FTarifa != nullptr) TComponent::Free(FTarifa);
    backend.TextWidthOf = nullptr;
    if (perChar > 0)
      backend.TextWidthOf = [perChar](const std::string& text, const TFont& font) {
        return static_cast<int>(std::lround(text.size() * perChar * std::abs(font.Height) / 11));
      };
    CreateMainWindow();
    Open();
    auto width = [this](const TControl* control) { return backend.TextWidth(control->Caption(), control->Font()); };
    std::vector<TFTarifa::TField> fields{FTarifa->Plano, FTarifa->Excedente, FTarifa->Hora,
                                         FTarifa->Reduzida, FTarifa->Conexao, FTarifa->Incremento};
    fields.insert(fields.end(), FTarifa->Dias.begin(), FTarifa->Dias.end());
    for (const auto& f : fields) {
      EXPECT_LT(f.Label->Left() + width(f.Label), f.Edit->Left()) << f.Label->Caption();
      EXPECT_LE(f.Edit->Left() + f.Edit->Width(), FTarifa->ClientWidth()) << f.Edit->Name;
    }
    // The two columns apart.
    EXPECT_LT(FTarifa->Plano.Edit->Left() + FTarifa->Plano.Edit->Width(), FTarifa->Dias[1].Label->Left());
    EXPECT_LE(FTarifa->LabelPeriodo->Left() + width(FTarifa->LabelPeriodo), FTarifa->ClientWidth());
    EXPECT_LE(FTarifa->BotaoCancelar->Left() + FTarifa->BotaoCancelar->Width(), FTarifa->ClientWidth());
    FTarifa->BotaoCancelar->Click();
  }
}

}  // namespace
