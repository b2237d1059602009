#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;

const char* const kDecember = "Linkhora 200312.tvx";
const char* const kJanuary = "Linkhora 200401.tvx";
const char* const kFebruary = "Linkhora 200402.tvx";

std::string Session(const char* day, const char* from, const char* to) {
  return std::string(day) + " " + from + " - Conectado\r\n" + day + " " + to + " - Desconectado\r\n";
}

class MonthBoxes : public AppFixture {
 protected:
  // Both boxes as one text: "current | previous".
  std::string Shown() const {
    auto box = [](TLabel* a, TLabel* b, TLabel* c) {
      return a->Caption() + " " + b->Caption() + " " + c->Caption();
    };
    return box(FLinkhora->Label1, FLinkhora->Label32, FLinkhora->Label33) + " | " +
           box(FLinkhora->Label36, FLinkhora->Label37, FLinkhora->Label38);
  }
};

TEST_F(MonthBoxes, AtStartAndOnTheLeftArrow) {
  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "11:30:00"));
  fakes.files.SetFile(kJanuary, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  EXPECT_EQ(Shown(), "Minuto(s): 30 Horas(s): 1 Dias(s): 0 | Minuto(s): 90 Horas(s): 2 Dias(s): 0");
  EXPECT_EQ(FLinkhora->Label35->Caption(), "M\xEAs Anterior");

  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "10:00:00") +
                                     Session("11/12/2003", "00:00:00", "01:00:00"));
  fakes.files.SetFile(kJanuary, "");
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(Shown(), "Minuto(s): 0 Horas(s): 0 Dias(s): 0 | Minuto(s): 60 Horas(s): 1 Dias(s): 0");
}

TEST_F(MonthBoxes, WithoutLogsTheBoxesKeepTheirCaptions) {
  CreateMainWindow();
  EXPECT_EQ(Shown(), "Minuto(s): Hora(s): Dia(s): | Minuto(s): Hora(s): Dia(s):");
  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "10:10:00"));
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(Shown(), "Minuto(s): Hora(s): Dia(s): | Minuto(s): 10 Horas(s): 0 Dias(s): 0");
}

TEST_F(MonthBoxes, AnErrorInOneBoxLeavesTheOtherRight) {
  fakes.files.SetFile(kDecember, "10/12/2003 1O:00:00 - Conectado\r\n10/12/2003 11:00:00 - Desconectado\r\n");
  fakes.files.SetFile(kJanuary, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"'10/12/2003 1O:00:00' is not a valid date and time."});
  EXPECT_EQ(Shown(), "Minuto(s): 30 Horas(s): 1 Dias(s): 0 | Minuto(s): Hora(s): Dia(s):");
}

TEST_F(MonthBoxes, AfterASessionsDisconnectLine) {
  fakes.files.SetFile(kJanuary, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  for (int i = 0; i < 40; ++i) Poll();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");  // an open session does not count yet
  Disconnect();
  Poll();  // 21:10:30
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
  // Nothing more is read until something happens.
  fakes.files.SetFile(kJanuary, "");
  Poll();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

TEST_F(MonthBoxes, AtTheTurnOfTheMonthTheFiguresMoveToLastMonthsBox) {
  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "11:30:00"));
  fakes.files.SetFile(kJanuary, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 59, 50));
  Connect();
  Poll();  // 00:00:05 on 1 February: the first poll of the month opens a session
  EXPECT_EQ(Shown(), "Minuto(s): 0 Horas(s): 0 Dias(s): 0 | Minuto(s): 30 Horas(s): 1 Dias(s): 0");
  for (int i = 0; i < 20; ++i) Poll();
  Disconnect();
  Poll();  // 00:05:20
  EXPECT_EQ(Shown(), "Minuto(s): 5 Horas(s): 0 Dias(s): 0 | Minuto(s): 30 Horas(s): 1 Dias(s): 0");
  EXPECT_TRUE(fakes.files.HasFile(kFebruary));
}

TEST_F(MonthBoxes, ASessionAcrossTheTurnCountsInTheNewMonthFromMidnight) {
  fakes.files.SetFile(kJanuary, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 0, 0));
  Connect();
  Poll();  // 23:00:15, connect line in January's log
  backend.SetDateTime(EncodeDateTime(2004, 2, 1, 0, 59, 45));
  Poll();  // 01:00:00 on the 1st: the month turned
  EXPECT_EQ(Shown(), "Minuto(s): 0 Horas(s): 0 Dias(s): 0 | Minuto(s): 30 Horas(s): 1 Dias(s): 0");
  Disconnect();
  Poll();  // 01:00:15, disconnect line in February's log
  EXPECT_EQ(File(kFebruary), "01/02/2004 01:00:15 - Desconectado\r\n");
  EXPECT_EQ(Shown(), "Minuto(s): 60 Horas(s): 1 Dias(s): 0 | Minuto(s): 30 Horas(s): 1 Dias(s): 0");
}

}  // namespace
