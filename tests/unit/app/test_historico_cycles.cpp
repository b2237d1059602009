// The history with an allowance: billing cycles in place of months, the
// share of the limit, and the export button.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppFixture.h"
#include "log/Cycle.h"
#include "app/HistoricoU.h"
#include "app/LimiteU.h"
#include "log/Tariff.h"

namespace {

using namespace apptest;
using Rows = std::vector<std::vector<std::string>>;
using winapi::kHkeyCurrentUser;

class HistoricoCycles : public AppFixture {
 protected:
  void SetUp() override {
    // One session across the cycles' start day (the 15th), two across
    // midnight, one across the turn of the month.
    fakes.files.SetFile(LogOf("200311"), C("14/11/2003 23:00:00") + D("15/11/2003 01:00:00"));
    fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 11:30:00") +
                                             C("14/12/2003 23:30:00") + D("15/12/2003 00:30:00") +
                                             C("20/12/2003 22:00:00") + D("21/12/2003 02:30:00") +
                                             C("31/12/2003 23:00:00"));
    fakes.files.SetFile(kLog, D("01/01/2004 01:00:00") + C("05/01/2004 10:00:00") + D("05/01/2004 12:00:00"));
    CreateMainWindow();
    CreateHistory();
  }
  void TearDown() override { FHistorico = nullptr; }

  void Settings(std::uint32_t hours, std::uint32_t day) {
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "LimiteHoras", hours);
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DiaInicio", day);
  }
  void Open() { FLinkhora->RxSpeedButton7->Click(); }
  std::vector<std::string> Column(std::size_t index) {
    std::vector<std::string> column;
    for (const auto& c : FHistorico->ListaPeriodos->Columns()) column.push_back(c.Caption);
    return column.size() > index ? std::vector<std::string>(column.begin() + static_cast<long>(index), column.end())
                                 : std::vector<std::string>{};
  }
  // The user picks a file name and, with 2, "all sessions".
  void AnswerSave(const std::string& name, int filterIndex = 1) {
    backend.SaveDialogAnswer = [name, filterIndex](TSaveDialog& d) {
      d.FileName = name;
      d.FilterIndex = filterIndex;
      return true;
    };
  }
};

// Cycles from the 15th: the current one first. A cycle sums the part of
// each session that lies in it, from both logs it spans; a session counts
// in the cycle it began in, the one across the turn of the month once.
TEST_F(HistoricoCycles, CyclesTakeThePlaceOfMonthsWithTheShareOfTheLimit) {
  Settings(20, 15);
  Open();
  EXPECT_TRUE(FHistorico->ShowsCycles());
  EXPECT_EQ(FHistorico->LabelPeriodos->Caption(), "Ciclos:");
  EXPECT_EQ(FHistorico->ListaPeriodos->Columns().front().Caption, "Ciclo");
  EXPECT_EQ(FHistorico->ListaPeriodos->Columns().back().Caption, "% do limite");
  // 15/12 a 14/01: 30 + 270 + 120 + 120 minutes; 15/11 a 14/12: 60 + 90 + 30.
  EXPECT_EQ(FHistorico->ListaPeriodos->Items(), (Rows{{"15/12 a 14/01", "3", "540", "9", "0", "4:30:00", "45%"},
                                                   {"15/11 a 14/12", "2", "180", "3", "0", "1:30:00", "15%"},
                                                   {"15/10 a 14/11", "1", "60", "1", "0", "2:00:00", "5%"}}));
  EXPECT_EQ(FHistorico->LabelSessoes->Caption(), "Sess\xF5" "es de 15/12 a 14/01:");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"14/12/2003 23:30:00", "15/12/2003 00:30:00", "1:00:00"},
                                                   {"20/12/2003 22:00:00", "21/12/2003 02:30:00", "4:30:00"},
                                                   {"31/12/2003 23:00:00", "01/01/2004 01:00:00", "2:00:00"},
                                                   {"05/01/2004 10:00:00", "05/01/2004 12:00:00", "2:00:00"}}));
  // The cycle's days, each under its day of the month.
  const auto& labels = FHistorico->GraficoHoras->Labels();
  ASSERT_EQ(labels.size(), 31u);
  EXPECT_EQ(labels.front(), "15");
  EXPECT_EQ(labels[16], "31");
  EXPECT_EQ(labels[17], "1");
  EXPECT_EQ(labels.back(), "14");
  const auto& hours = FHistorico->GraficoHoras->Values();
  EXPECT_NEAR(hours[0], 0.5, 1e-3);   // the 15th
  EXPECT_NEAR(hours[5], 2.0, 1e-3);   // the 20th, before midnight
  EXPECT_NEAR(hours[6], 2.5, 1e-3);   // the 21st
  EXPECT_NEAR(hours[16], 1.0, 1e-3);  // the 31st
  EXPECT_NEAR(hours[17], 1.0, 1e-3);  // 1 January
  EXPECT_NEAR(hours[21], 2.0, 1e-3);  // 5 January
  // What the warnings count is what the list shows.
  EXPECT_NEAR(CycleMinutes(FHistorico->Periods()[0]), 540, 0.1);
  EXPECT_NEAR(CycleMinutes(FHistorico->Periods()[1]), 180, 0.1);

  FHistorico->ListaPeriodos->Select(1);
  EXPECT_EQ(FHistorico->LabelGrafico->Caption(), "Horas por dia de 15/11 a 14/12:");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"14/11/2003 23:00:00", "15/11/2003 01:00:00", "2:00:00"},
                                                   {"10/12/2003 10:00:00", "10/12/2003 11:30:00", "1:30:00"},
                                                   {"14/12/2003 23:30:00", "15/12/2003 00:30:00", "1:00:00"}}));
}

// An open history follows the limit changed outside the box at the next
// poll: months to cycles and back, the share's column with the limit, and a
// value out of range read as its default (the 1st: months).
TEST_F(HistoricoCycles, AnOpenHistoryFollowsTheLimitChangedOutsideTheBox) {
  Open();
  ASSERT_FALSE(FHistorico->ShowsCycles());
  struct Step {
    const char* name;
    std::uint32_t hours, day;
    bool cycles;
    const char* label;
    const char* last;  // the list's last column
  } steps[] = {
      {"cycles from the 15th", 20, 15, true, "Ciclos:", "% do limite"},
      {"a start day out of range", 20, 29, false, "Meses:", "% do limite"},
      {"no limit, cycles from the 10th", 0, 10, true, "Ciclos:", "Maior sess\xE3o"},
      {"hours out of range: no limit", 745, 1, false, "Meses:", "Maior sess\xE3o"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Settings(step.hours, step.day);
    Poll();
    Poll();
    EXPECT_EQ(FHistorico->ShowsCycles(), step.cycles);
    EXPECT_EQ(FHistorico->LabelPeriodos->Caption(), step.label);
    EXPECT_EQ(FHistorico->ListaPeriodos->Columns().back().Caption, step.last);
  }
}

TEST_F(HistoricoCycles, FromTheFirstItIsTheListOfMonthsWithTheShareOnlyWhenALimitIsSet) {
  Open();
  const std::vector<std::string> months{"M\xEAs", "Sess\xF5" "es", "Minuto(s)", "Hora(s)", "Dia(s)", "Maior sess\xE3o"};
  EXPECT_FALSE(FHistorico->ShowsCycles());
  EXPECT_EQ(Column(0), months);
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0], (std::vector<std::string>{"01/2004", "2", "180", "3", "0", "2:00:00"}));
  FHistorico->Hide();
  Settings(10, 1);
  Open();
  EXPECT_EQ(Column(6), std::vector<std::string>{"% do limite"});
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0],
            (std::vector<std::string>{"01/2004", "2", "180", "3", "0", "2:00:00", "30%"}));
  // The columns still fill the list.
  int width = 0;
  for (const auto& c : FHistorico->ListaPeriodos->Columns()) width += c.Width;
  EXPECT_EQ(width, 442);
}

// With a tariff (a plan of 2 h, R$ 2,50 each hour beyond) each cycle and
// each session has its cost: the sessions priced in their order against the
// allowance left, one across the cycle's start by its part in each cycle.
// 15/12 a 14/01: 30 min and 1 h 30 min within, then 3 h + 2 h + 2 h beyond.
// The forecast at 540 minutes in 21.875 of 31 days: 765 minutes, 13 h;
// (32400 s x 31 / 21.875 - 7200 s) x 2,50 / 3600 s = R$ 26,89, and the plan.
TEST_F(HistoricoCycles, WithATariffTheCostOfEachCycleAndSession) {
  Settings(2, 15);
  TTariff plan;
  plan.PlanCents = 2990;
  plan.ExcessHourCents = 250;
  plan.IncrementSeconds = 60;
  WriteTariff(plan);
  Open();
  EXPECT_EQ(Column(7), std::vector<std::string>{"Custo"});
  std::vector<std::string> costs;
  for (const auto& row : FHistorico->ListaPeriodos->Items()) costs.push_back(row.back());
  EXPECT_EQ(costs, (std::vector<std::string>{"R$ 47,40", "R$ 32,40", "R$ 29,90"}));
  EXPECT_EQ(FHistorico->ListaSessoes->Columns().back().Caption, "Custo");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(),
            (Rows{{"14/12/2003 23:30:00", "15/12/2003 00:30:00", "1:00:00", "R$ 0,00"},
                  {"20/12/2003 22:00:00", "21/12/2003 02:30:00", "4:30:00", "R$ 7,50"},
                  {"31/12/2003 23:00:00", "01/01/2004 01:00:00", "2:00:00", "R$ 5,00"},
                  {"05/01/2004 10:00:00", "05/01/2004 12:00:00", "2:00:00", "R$ 5,00"}}));
  EXPECT_EQ(FHistorico->LabelPrevisao->Caption(), "Previs\xE3o para o fim do ciclo: 13 h, R$ 56,79");
  FHistorico->ListaPeriodos->Select(1);
  EXPECT_EQ(FHistorico->ListaSessoes->Items(),
            (Rows{{"14/11/2003 23:00:00", "15/11/2003 01:00:00", "2:00:00", "R$ 0,00"},
                  {"10/12/2003 10:00:00", "10/12/2003 11:30:00", "1:30:00", "R$ 1,25"},
                  {"14/12/2003 23:30:00", "15/12/2003 00:30:00", "1:00:00", "R$ 1,25"}}));
  // No column gives its width to the cost's: the window is wider by it.
  std::vector<int> widths;
  for (const auto& c : FHistorico->ListaPeriodos->Columns()) widths.push_back(c.Width);
  EXPECT_EQ(widths, (std::vector<int>{84, 54, 64, 52, 42, 80, 66, 80}));
  widths.clear();
  for (const auto& c : FHistorico->ListaSessoes->Columns()) widths.push_back(c.Width);
  EXPECT_EQ(widths, (std::vector<int>{150, 150, 100, 80}));
  EXPECT_EQ(FHistorico->ClientWidth(), 580);
  for (const TControl* c : std::initializer_list<const TControl*>{FHistorico->ListaPeriodos, FHistorico->ListaSessoes,
                                                                  FHistorico->GraficoHoras})
    EXPECT_EQ(c->Left() + c->Width(), 572) << c->Name;
  EXPECT_EQ(FHistorico->Exportar->Left() + FHistorico->Exportar->Width(), 572);
  // The export has the cost too.
  AnswerSave("ciclo.csv");
  FHistorico->Exportar->Click();
  EXPECT_EQ(File("ciclo.csv").rfind("In\xED" "cio,Fim,Minutos,Custo,Conex\xE3o\r\n14/11/2003 23:00:00,15/11/2003 01:00:00,60.00,0.00,\r\n", 0), 0u);
}

// Without a tariff no cost: the forecast's hours with an allowance (540
// minutes in 21.875 of 31 days: 13 h), nothing without one.
TEST_F(HistoricoCycles, WithoutATariffNoCostAndTheForecastOnlyAgainstAnAllowance) {
  Settings(2, 15);
  Open();
  EXPECT_EQ(Column(7), std::vector<std::string>{});
  EXPECT_EQ(FHistorico->LabelPrevisao->Caption(), "Previs\xE3o para o fim do ciclo: 13 h");
  EXPECT_EQ(FHistorico->ListaSessoes->Columns().size(), 3u);
  FHistorico->Hide();
  Settings(0, 1);
  Open();
  EXPECT_EQ(FHistorico->LabelPrevisao->Caption(), "");
}

// New settings saved from the tray menu while the history is open.
TEST_F(HistoricoCycles, AnOpenHistoryFollowsTheSettingsSaved) {
  Open();
  EXPECT_FALSE(FHistorico->ShowsCycles());
  FLinkhora->LimiteMensal->Click();
  ASSERT_NE(FLimite, nullptr);
  FLimite->EditHoras->UserTyped("10");
  FLimite->EditDia->UserTyped("15");
  FLimite->EditAviso->UserTyped("80");
  FLimite->BotaoOK->Click();
  backend.AdvanceTime(100);
  EXPECT_TRUE(FHistorico->ShowsCycles());
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][0], "15/12 a 14/01");
}

TEST_F(HistoricoCycles, ExportingTheSelectedCycleOrEverySession) {
  Settings(20, 15);
  Open();
  FHistorico->ListaPeriodos->Select(1);
  AnswerSave("ciclo.csv");
  FHistorico->Exportar->Click();
  ASSERT_EQ(backend.SaveDialogs.size(), 1u);
  const TSaveDialog& asked = backend.SaveDialogs[0];
  EXPECT_EQ(asked.FileName, "Linkhora 20031115 a 20031214.csv");
  ASSERT_EQ(asked.Filters.size(), 2u);
  EXPECT_EQ(asked.Filters[0].first, "Sess\xF5" "es de 15/11 a 14/12 (*.csv)");
  EXPECT_EQ(asked.Filters[1].first, "Todas as sess\xF5" "es (*.csv)");
  EXPECT_EQ(File("ciclo.csv"), "In\xED" "cio,Fim,Minutos,Conex\xE3o\r\n"
                               "14/11/2003 23:00:00,15/11/2003 01:00:00,60.00,\r\n"
                               "10/12/2003 10:00:00,10/12/2003 11:30:00,90.00,\r\n"
                               "14/12/2003 23:30:00,15/12/2003 00:30:00,30.00,\r\n");
  AnswerSave("tudo.csv", 2);
  FHistorico->Exportar->Click();
  const std::string all = File("tudo.csv");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 7);  // the header and 6 sessions
  EXPECT_TRUE(Boxes().empty());
  // Cancelled, nothing is written.
  backend.SaveDialogAnswer = nullptr;
  const auto names = fakes.files.FileNames();
  FHistorico->Exportar->Click();
  EXPECT_EQ(fakes.files.FileNames(), names);
}

// One box, naming the file; the file there keeps what it held, and a month
// log is never taken for an export's file.
TEST_F(HistoricoCycles, AFileThatCannotBeWrittenGetsOneBoxNamingIt) {
  Open();
  fakes.files.SetFile("C:\\dados\\sessoes.csv", "antigo\r\n");
  fakes.files.SetReadOnlyFile("C:\\dados\\sessoes.csv");
  AnswerSave("C:\\dados\\sessoes.csv");
  FHistorico->Exportar->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].find("N\xE3o foi poss\xEDvel gravar C:\\dados\\sessoes.csv."), 0u) << Boxes()[0];
  EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  EXPECT_EQ(File("C:\\dados\\sessoes.csv"), "antigo\r\n");

  const std::string log = File(kLog);
  AnswerSave("C:\\Linkhora\\" + std::string(kLog));
  FHistorico->Exportar->Click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[1].find("escolha outro nome"), std::string::npos);
  EXPECT_EQ(File(kLog), log);
}

// An open history turns to the new cycle at its start, as it turns to the
// new month at the month's.
class HistoricoAtACycleStart : public AppFixture {
 protected:
  void TearDown() override { FHistorico = nullptr; }
};

TEST_F(HistoricoAtACycleStart, TheOpenHistoryTurnsToTheNewCycle) {
  fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "DiaInicio", 6);
  fakes.files.SetFile(kLog, C("05/01/2004 10:00:00") + D("05/01/2004 12:00:00"));
  backend.SetDateTime(EncodeDateTime(2004, 1, 5, 23, 59, 0, 0));
  CreateMainWindow();
  CreateHistory();
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_FALSE(FHistorico->ListaPeriodos->Items().empty());
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][0], "06/12 a 05/01");
  for (int i = 0; i < 5; ++i) Poll();  // 00:00:15 on the 6th
  ASSERT_FALSE(FHistorico->ListaPeriodos->Items().empty());
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][0], "06/01 a 05/02");
}

}  // namespace
