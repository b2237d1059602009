// The history by connection: the sessions' column with their connections
// once the logs name any, and the choice ("Todas" or one connection) that
// the months' rows, the sessions, the chart and the export follow.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/HistoricoU.h"
#include "log/Tariff.h"

namespace {

using namespace apptest;
using Rows = std::vector<std::vector<std::string>>;

class HistoricoConnections : public AppFixture {
 protected:
  void SetUp() override {
    fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 11:30:00"));  // before names
    fakes.files.SetFile(kLog, "02/01/2004 10:00:00 - Conectado \"A\"\r\n" + D("02/01/2004 11:00:00") +
                                  "03/01/2004 10:00:00 - Conectado \"=B\"\r\n" + D("03/01/2004 10:30:00") +
                                  "04/01/2004 10:00:00 - Conectado \"A\"\r\n" +
                                  "04/01/2004 12:00:00 - Desconectado \"=B\"\r\n");
    CreateMainWindow();
    CreateHistory();
    FLinkhora->RxSpeedButton7->Click();
  }
  void TearDown() override { FHistorico = nullptr; }
  void Choose(const std::string& connection) {
    const auto& items = FHistorico->ComboConexao->Items();
    const auto it = std::find(items.begin(), items.end(), connection);
    ASSERT_NE(it, items.end()) << connection;
    FHistorico->ComboConexao->Select(static_cast<int>(it - items.begin()));
  }
};

TEST_F(HistoricoConnections, TheSessionsNameTheirConnectionsAndTheChoiceShowsOne) {
  EXPECT_EQ(FHistorico->ComboConexao->Items(), (std::vector<std::string>{"Todas", "A", "=B"}));
  EXPECT_EQ(FHistorico->ComboConexao->Text(), "Todas");
  EXPECT_EQ(FHistorico->ListaSessoes->Columns().back().Caption, "Conex\xE3o");
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"02/01/2004 10:00:00", "02/01/2004 11:00:00", "1:00:00", "A"},
                                                   {"03/01/2004 10:00:00", "03/01/2004 10:30:00", "0:30:00", "=B"},
                                                   {"04/01/2004 10:00:00", "04/01/2004 12:00:00", "2:00:00", "A + =B"}}));
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0], (std::vector<std::string>{"01/2004", "3", "210", "4", "0", "2:00:00"}));

  Choose("=B");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0], (std::vector<std::string>{"01/2004", "2", "150", "3", "0", "2:00:00"}));
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[1], (std::vector<std::string>{"12/2003", "0", "0", "0", "0", ""}));
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"03/01/2004 10:00:00", "03/01/2004 10:30:00", "0:30:00", "=B"},
                                                   {"04/01/2004 10:00:00", "04/01/2004 12:00:00", "2:00:00", "A + =B"}}));
  const std::vector<double> hours = FHistorico->GraficoHoras->Values();
  EXPECT_DOUBLE_EQ(hours[1], 0);
  EXPECT_NEAR(hours[2], 0.5, 1e-3);
  EXPECT_NEAR(hours[3], 2, 1e-3);

  // The export follows the choice; a name is text, never a formula.
  backend.SaveDialogAnswer = [](TSaveDialog& d) {
    d.FileName = "out.csv";
    d.FilterIndex = 1;
    return true;
  };
  FHistorico->Exportar->Click();
  EXPECT_EQ(File("out.csv"), "In\xED" "cio,Fim,Minutos,Conex\xE3o\r\n"
                             "03/01/2004 10:00:00,03/01/2004 10:30:00,30.00,\"'=B\"\r\n"
                             "04/01/2004 10:00:00,04/01/2004 12:00:00,120.00,A + =B\r\n");

  // Kept over a refresh; "Todas" shows everything again.
  FHistorico->Refresh();
  EXPECT_EQ(FHistorico->ComboConexao->Text(), "=B");
  Choose("Todas");
  EXPECT_EQ(FHistorico->ListaSessoes->Items().size(), 3u);
}

// The share of the limit counts the connection the limit counts, whichever
// the rows show.
TEST_F(HistoricoConnections, TheShareOfTheLimitIsThatOfTheCountedConnection) {
  fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "LimiteHoras", 10);
  fakes.registry.SetString(winapi::kHkeyCurrentUser, kSettingsKey, "ConexaoLimite", "=B");
  FHistorico->Refresh();
  // 150 of 600 minutes: B's two sessions, the one both carried whole.
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0].back(), "25%");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][2], "210");
  Choose("A");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][2], "180");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0].back(), "25%");
  Choose("=B");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0][2], "150");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0].back(), "25%");
}

// With a tariff, a session of a connection the limit does not count costs
// nothing: R$ 3,00 an hour, B's sessions alone priced.
TEST_F(HistoricoConnections, ASessionOfAConnectionNotCountedCostsNothing) {
  TTariff tariff;
  tariff.HourCents = 300;
  tariff.IncrementSeconds = 60;
  WriteTariff(tariff);
  fakes.registry.SetString(winapi::kHkeyCurrentUser, kSettingsKey, "ConexaoLimite", "=B");
  FHistorico->Refresh();
  const auto sessions = FHistorico->ListaSessoes->Items();
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0][3], "");  // A's
  EXPECT_NE(sessions[1][3], "");
  EXPECT_NE(sessions[2][3], "");
  EXPECT_EQ(sessions[2][4], "A + =B");
  EXPECT_EQ(FHistorico->ListaPeriodos->Items()[0].back(), MoneyText(750));  // 2 h 30 min
}

TEST_F(HistoricoConnections, LogsThatNameNoConnectionShowNoColumn) {
  FHistorico->Hide();
  fakes.files.RemoveFile(kLog);
  FLinkhora->RxSpeedButton7->Click();
  EXPECT_EQ(FHistorico->ComboConexao->Items(), (std::vector<std::string>{"Todas"}));
  EXPECT_EQ(FHistorico->ListaSessoes->Columns().size(), 3u);
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"10/12/2003 10:00:00", "10/12/2003 11:30:00", "1:30:00"}}));
}

}  // namespace

namespace {

// A phone-book entry may be called "Todas": the choice of every connection
// stays that choice when the list is filled again, and the other stays the
// connection.
TEST_F(HistoricoConnections, AConnectionNamedTodasIsNeverTakenForEveryConnection) {
  fakes.files.SetFile(kLog, "02/01/2004 10:00:00 - Conectado \"Todas\"\r\n" + D("02/01/2004 11:00:00") +
                                "03/01/2004 10:00:00 - Conectado \"A\"\r\n" + D("03/01/2004 10:30:00"));
  for (int i = 0; i < 2; ++i) FHistorico->Refresh();
  EXPECT_EQ(FHistorico->ComboConexao->ItemIndex(), 0);
  EXPECT_EQ(FHistorico->ListaSessoes->Items().size(), 2u);
  FHistorico->ComboConexao->Select(1);
  FHistorico->Refresh();
  EXPECT_EQ(FHistorico->ComboConexao->ItemIndex(), 1);
  EXPECT_EQ(FHistorico->ListaSessoes->Items(), (Rows{{"02/01/2004 10:00:00", "02/01/2004 11:00:00", "1:00:00", "Todas"}}));
}

}  // namespace
