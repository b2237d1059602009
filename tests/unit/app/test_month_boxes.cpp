#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using namespace apptest;

const std::string kDecember = LogOf("200312");
const std::string kFebruary = LogOf("200402");

// A session of a day, from one time to another.
std::string Session(const std::string& day, const std::string& from, const std::string& to) {
  return C(day + " " + from) + D(day + " " + to);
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
  fakes.files.SetFile(kLog, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  EXPECT_EQ(Shown(), "Minuto(s): 30 Horas(s): 1 Dias(s): 0 | Minuto(s): 90 Horas(s): 2 Dias(s): 0");
  EXPECT_EQ(FLinkhora->Label35->Caption(), "M\xEAs Anterior");

  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "10:00:00") +
                                     Session("11/12/2003", "00:00:00", "01:00:00"));
  fakes.files.SetFile(kLog, "");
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
  fakes.files.SetFile(kLog, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Linkhora 200312.tvx, linha 1: '10/12/2003 1O:00:00' is not a valid date and time."});
  EXPECT_EQ(Shown(), "Minuto(s): 30 Horas(s): 1 Dias(s): 0 | Minuto(s): Hora(s): Dia(s):");
}

TEST_F(MonthBoxes, AfterASessionsDisconnectLine) {
  fakes.files.SetFile(kLog, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  for (int i = 0; i < 40; ++i) Poll();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");  // an open session does not count yet
  Disconnect();
  Poll();  // 21:10:30
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
  // Nothing more is read until something happens.
  fakes.files.SetFile(kLog, "");
  Poll();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

TEST_F(MonthBoxes, AtTheTurnOfTheMonthTheFiguresMoveToLastMonthsBox) {
  fakes.files.SetFile(kDecember, Session("10/12/2003", "10:00:00", "11:30:00"));
  fakes.files.SetFile(kLog, Session("05/01/2004", "10:00:00", "10:30:00"));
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

TEST_F(MonthBoxes, ASessionAcrossTheTurnCountsInBothMonthsSplitAtMidnight) {
  fakes.files.SetFile(kLog, Session("05/01/2004", "10:00:00", "10:30:00"));
  CreateMainWindow();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 0, 0));
  Connect();
  Poll();  // 23:00:15, connect line in January's log
  backend.PassTimeTo(EncodeDateTime(2004, 2, 1, 0, 59, 45));
  Poll();  // 01:00:00 on the 1st: the month turned
  EXPECT_EQ(Shown(), "Minuto(s): 0 Horas(s): 0 Dias(s): 0 | Minuto(s): 30 Horas(s): 1 Dias(s): 0");
  Disconnect();
  Poll();  // 01:00:15, disconnect line in February's log
  EXPECT_EQ(File(kFebruary), "01/02/2004 01:00:15 - Desconectado\r\n");
  // February from midnight; January up to it (23:00:15 to 24:00:00).
  EXPECT_EQ(Shown(), "Minuto(s): 60 Horas(s): 1 Dias(s): 0 | Minuto(s): 90 Horas(s): 1 Dias(s): 0");
}

// The figures at start are read before the recovery, as always: the session
// it closes counts from the next reading on.
TEST_F(MonthBoxes, AtStartTheyAreReadBeforeTheRecoveryClosesASession) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00") + C("20:40:00"));
  fakes.files.SetFile(kMarker, M("20:50:00") + "\r\n");
  CreateMainWindow();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

// A disconnect line owed while the log is held: the boxes are read again
// once it is written, so "Mês Atual" counts the session.
TEST_F(MonthBoxes, ASessionCountsOnceItsOwedDisconnectLineIsWritten) {
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  for (int i = 0; i < 40; ++i) Poll();
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();  // 21:10:30, the line owed
  fakes.files.LockFile(kLog, false);
  Poll();  // the line goes out
  ASSERT_EQ(File(kLog), C("10:00:00") + D("10:30:00") + C("21:00:15") + D("21:10:30"));
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

// ---------------------------------------------------------------- the figures of a box

class MonthTotals : public AppFixture {
 protected:
  struct Shown {
    std::string minutes, hours, days;
  };
  Shown Totals(const std::string& log) {
    fakes.files.SetFile(kLog, log);
    FLinkhora->ShowMonthTotals();
    return {FLinkhora->Label1->Caption(), FLinkhora->Label32->Caption(), FLinkhora->Label33->Caption()};
  }
  void SetUp() override { CreateMainWindow(); }
};

TEST_F(MonthTotals, LabelsShowTheMonthsPairsRoundedAndGrouped) {
  struct Case {
    const char* name;
    std::string log;
    char thousands;
    const char* minutes;
    const char* hours;
    const char* days;
  } cases[] = {
      {"empty file", "", ',', "Minuto(s): 0", "Horas(s): 0", "Dias(s): 0"},
      {"half an hour", C("21:00:00") + D("21:30:00"), ',', "Minuto(s): 30", "Horas(s): 1", "Dias(s): 0"},
      {"ninety minutes", C("10:00:00") + D("11:30:00"), ',', "Minuto(s): 90", "Horas(s): 2", "Dias(s): 0"},
      {"1500 minutes", C("01/01/2004 00:00:00") + D("02/01/2004 01:00:00"), '.', "Minuto(s): 1.500", "Horas(s): 25",
       "Dias(s): 1"},
      {"open session at the end", C("10:00:00") + D("10:10:00") + C("11:00:00"), ',', "Minuto(s): 10",
       "Horas(s): 0", "Dias(s): 0"},
      {"closing stamp earlier adds nothing", C("10:00:00") + D("09:00:00"), ',', "Minuto(s): 0", "Horas(s): 0",
       "Dias(s): 0"},
      {"two connect lines: the first is unclosed", C("08:00:00") + C("10:00:00") + D("10:05:00"), ',',
       "Minuto(s): 5", "Horas(s): 0", "Dias(s): 0"},
      {"a leading disconnect line with no session from last month",
       D("01/01/2004 00:20:00") + C("10:00:00") + D("10:05:00"), ',', "Minuto(s): 5", "Horas(s): 0", "Dias(s): 0"},
      {"a stray disconnect line later on",
       C("10:00:00") + D("10:05:00") + D("11:00:00") + C("12:00:00") + D("12:05:00"), ',', "Minuto(s): 10",
       "Horas(s): 0", "Dias(s): 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatSettings.ThousandSeparator = c.thousands;
    const Shown s = Totals(c.log);
    EXPECT_EQ(s.minutes, c.minutes);
    EXPECT_EQ(s.hours, c.hours);
    EXPECT_EQ(s.days, c.days);
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

TEST_F(MonthTotals, ADayCountsSlightlyMoreThan1440Minutes) {
  // 0.00069444 is a little under a minute in days.
  const Shown s = Totals(C("01/01/2004 00:00:00") + D("21/01/2004 00:00:00"));  // 20 days
  EXPECT_EQ(s.minutes, "Minuto(s): 28,800");  // 28800.18...
  EXPECT_EQ(s.days, "Dias(s): 20");
}

TEST_F(MonthTotals, NoFileLeavesTheDesignCaptions) {
  FLinkhora->ShowMonthTotals();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s):");
  EXPECT_EQ(FLinkhora->Label32->Caption(), "Hora(s):");
  EXPECT_EQ(FLinkhora->Label33->Caption(), "Dia(s):");
  EXPECT_EQ(FLinkhora->Label36->Caption(), "Minuto(s):");
}

TEST_F(MonthTotals, UnreadableStampRaisesAndChangesNoLabel) {
  Totals(C("10:00:00") + D("10:30:00"));
  fakes.files.SetFile(kLog, C("05/01/2004 1O:00:00") + D("10:30:00"));
  EXPECT_THROW(FLinkhora->ShowMonthTotals(), EConvertError);
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  // Lines written under other separators still count: a stamp reads by its digits.
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:40:00"));
  EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

TEST_F(MonthTotals, UnreadableFileRaisesInputOutputError) {
  fakes.files.MakeDirectory(kLog);
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"N\xE3o foi poss\xEDvel acessar o arquivo Linkhora 200401.tvx (erro 5).\nAccess is denied."});
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s):");
}

}  // namespace
