#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/HistoricoU.h"
#include "support/headless/RecordingCanvas.h"

namespace {

using namespace apptest;
using Rows = std::vector<std::vector<std::string>>;

class Historico : public AppFixture {
 protected:
  void SetUp() override {
    fakes.files.SetFile(LogOf("200311"), "");
    fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 11:30:00"));
    fakes.files.SetFile(kLog,
                        C("01/01/2004 23:30:00") + D("02/01/2004 00:30:00") + C("05/01/2004 10:00:00") + "05/01/20\r\n" +
                            D("05/01/2004 12:00:00") + C("05/01/2004 15:00:00") + C("05/01/2004 16:00:00") +
                            D("05/01/2004 16:10:00"));
    fakes.files.SetFile("Linkhora 2004.tvx", "");  // not a month log
    fakes.files.SetFile("Linkhora Conectado.tvx.txt", "");
    CreateMainWindow();
    CreateHistory();
  }
  void TearDown() override { FHistorico = nullptr; }

  // Heights of the bars drawn, by day of the month.
  std::map<int, int> Bars() {
    std::map<int, int> bars;
    const auto calls = headless::Draw(*FHistorico->GraficoHoras);
    for (const auto& c : calls) {
      if (c.kind != headless::DrawCall::Fill || c.color != FHistorico->GraficoHoras->BarColor) continue;
      for (int day = 0; day < static_cast<int>(FHistorico->GraficoHoras->Values().size()); ++day)
        if (FHistorico->GraficoHoras->BarRect(day) == c.rect) bars[day + 1] = c.rect.Height();
    }
    return bars;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& c : headless::Draw(*FHistorico->GraficoHoras))
      if (c.kind == headless::DrawCall::Text) texts.push_back(c.text);
    return texts;
  }
};

TEST_F(Historico, TheRightArrowShowsTheMonthsOfTheFolderCurrentFirst) {
  EXPECT_FALSE(FHistorico->Visible());
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_TRUE(FHistorico->Visible());
  EXPECT_EQ(FHistorico->Caption(), "Hist\xF3rico");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items(), (Rows{{"01/2004", "4", "190", "3", "0", "2:00:00"},
                                                   {"12/2003", "1", "90", "2", "0", "1:30:00"},
                                                   {"11/2003", "0", "0", "0", "0", ""}}));
  EXPECT_EQ(FHistorico->ListaPeriodos->ItemIndex(), 0);
  EXPECT_EQ(FHistorico->LabelSessoes->Caption(), "Sess\xF5" "es de 01/2004:");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"01/01/2004 23:30:00", "02/01/2004 00:30:00", "1:00:00"},
                                                   {"05/01/2004 10:00:00", "05/01/2004 12:00:00", "2:00:00"},
                                                   {"05/01/2004 15:00:00", "sem fim", ""},
                                                   {"05/01/2004 16:00:00", "05/01/2004 16:10:00", "0:10:00"}}));
  // Across midnight on both days; the scale goes to 3 hours over 98 pixels.
  EXPECT_EQ(FHistorico->GraficoHoras->Values().size(), 31u);
  EXPECT_EQ(Bars(), (std::map<int, int>{{1, 16}, {2, 16}, {5, 71}}));
  const auto texts = Texts();
  for (const char* t : {"0h", "1h", "2h", "3h", "1", "5", "31"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

TEST_F(Historico, SelectingAMonthShowsItsSessionsAndChart) {
  FLinkhora->RxSpeedButton7->Click();
  FHistorico->ListaPeriodos->Select(1);
  EXPECT_EQ(FHistorico->LabelSessoes->Caption(), "Sess\xF5" "es de 12/2003:");
  EXPECT_EQ(FHistorico->LabelGrafico->Caption(), "Horas por dia em 12/2003:");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"10/12/2003 10:00:00", "10/12/2003 11:30:00", "1:30:00"}}));
  EXPECT_EQ(Bars(), (std::map<int, int>{{10, 74}}));  // 1.5 h on a scale of 2 h
  FHistorico->ListaPeriodos->Select(2);
  EXPECT_TRUE(FHistorico->ListaSessoes->Items().empty());
  EXPECT_TRUE(Bars().empty());
  // Shown again, it reads the folder again and keeps the month.
  FHistorico->Hide();
  fakes.files.SetFile(LogOf("200310"), "");
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_EQ(FHistorico->ListaPeriodos->Items().size(), 4u);
  EXPECT_EQ(FHistorico->ListaPeriodos->ItemIndex(), 2);
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[3][0], "10/2003");
}

TEST_F(Historico, TheOpenSessionAndASessionClosingWhileTheWindowIsOpen) {
  Connect();
  Poll();  // 21:00:15
  Poll();
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_EQ(FHistorico->ListaSessoes->Items().back(), (std::vector<std::string>{"05/01/2004 21:00:15", "em andamento", "0:00:15"}));
  Disconnect();
  Poll();  // 21:00:45
  // The poll's own work is done before the history reads anything.
  const std::string log = fakes.files.Contents(kLog).value_or("");
  EXPECT_EQ(log.substr(log.size() - D("21:00:45").size()), D("21:00:45"));
  EXPECT_EQ(FHistorico->ListaSessoes->Items().back()[1], "em andamento");
  backend.AdvanceTime(100);
  EXPECT_EQ(FHistorico->ListaSessoes->Items().back(),
            (std::vector<std::string>{"05/01/2004 21:00:15", "05/01/2004 21:00:45", "0:00:30"}));
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][1], "5");
}

TEST_F(Historico, AnEmptyFolderAndAnUnreadableLog) {
  for (const std::string& name : fakes.files.FileNames()) fakes.files.RemoveFile(name);
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_TRUE(FHistorico->ListaPeriodos->Items().empty());
  EXPECT_TRUE(FHistorico->ListaSessoes->Items().empty());
  EXPECT_TRUE(Bars().empty());
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:30:00"));
  fakes.files.LockFile(kLog);
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_EQ(FHistorico->ListaPeriodos->Items().size(), 1u);
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][1], "?");
  EXPECT_TRUE(Boxes().empty());  // the window says it; no error box
}

// A session still running after the turn of the month, its connect line in
// last month's log: the history shows it running there, not "sem fim".
TEST_F(Historico, ASessionRunningAcrossTheTurnOfTheMonthIsShownRunning) {
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 0, 0));
  Connect();
  Poll();  // 23:00:15, connect line in January's log
  backend.PassTimeTo(EncodeDateTime(2004, 2, 1, 0, 59, 45));
  Poll();  // 01:00:00 on 1 February, still connected
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_FALSE(FHistorico->ListaPeriodos->Items().empty());
  for (int row = 0; row < static_cast<int>(FHistorico->ListaPeriodos->Items().size()); ++row)
    if (FHistorico->ListaPeriodos->Items()[static_cast<std::size_t>(row)][0] == "01/2004") {
      FHistorico->ListaPeriodos->SetItemIndex(row);
      FHistorico->ListaPeriodosSelectItem(nullptr);
    }
  ASSERT_EQ(FHistorico->LabelSessoes->Caption(), "Sess\xF5" "es de 01/2004:");
  ASSERT_FALSE(FHistorico->ListaSessoes->Items().empty());
  EXPECT_EQ(FHistorico->ListaSessoes->Items().back()[1], "em andamento");
}

TEST(HistoricoDurations, Texts) {
  EXPECT_EQ(DurationText(0), "0:00:00");
  EXPECT_EQ(DurationText(1.0 / 24 + 61.0 / 86400), "1:01:01");
  EXPECT_EQ(DurationText(2.0), "48:00:00");
  EXPECT_EQ(DurationText(-1.0), "0:00:00");
}

}  // namespace
