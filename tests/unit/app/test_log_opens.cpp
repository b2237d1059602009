// How often a task opens each log: once. A session across the turn of the
// month needs both logs; nothing reads either of them twice for it.
#include <gtest/gtest.h>

#include <map>

#include "AppFixture.h"
#include "log/SessionsCsv.h"

namespace {

using namespace apptest;
using Opens = std::map<std::string, int>;

class LogOpens : public AppFixture {
 protected:
  // December's last session closes in January's log; January's last has no
  // disconnect line, so February's log is asked for where it ends.
  void SetUp() override {
    fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 11:30:00") +
                                             C("31/12/2003 23:00:00"));
    fakes.files.SetFile(kLog, D("01/01/2004 01:00:00") + C("05/01/2004 10:00:00") + D("05/01/2004 12:00:00") +
                                  C("05/01/2004 13:00:00"));
  }
  // The opens for reading since the last ClearCalls, by file, missing files too.
  Opens Counted() const {
    Opens opens;
    for (const winapi::fakes::FileCall& call : fakes.files.Calls())
      if (call.op == winapi::fakes::FileOp::Open && call.mode == winapi::FileOpen::Read &&
          call.name.rfind("Linkhora 2", 0) == 0)
        ++opens[call.name];
    return opens;
  }
};

TEST_F(LogOpens, AMonthsExportOpensItsLogAndEachNeighbourOnce) {
  fakes.files.ClearCalls();
  ExportSessions(MonthPeriod(TMonth{2004, 1}), "out.csv");
  EXPECT_EQ(Counted(), (Opens{{LogOf("200312"), 1}, {kLog, 1}, {LogOf("200402"), 1}}));
}

TEST_F(LogOpens, BothMonthsExportOpensEachLogOnce) {
  fakes.files.ClearCalls();
  ExportSessions(WholePeriod({TMonth{2003, 12}, TMonth{2004, 1}}), "out.csv");
  EXPECT_EQ(Counted(), (Opens{{LogOf("200312"), 1}, {kLog, 1}, {LogOf("200402"), 1}}));
}

// The history opened on this month: its row in the list of months and its
// sessions.
TEST_F(LogOpens, TheHistorysMonthAndItsRowOpenEachLogOnce) {
  CreateMainWindow();
  CreateHistory();
  fakes.files.ClearCalls();
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_TRUE(FHistorico->Visible());
  EXPECT_EQ(Counted(), (Opens{{LogOf("200312"), 1}, {kLog, 1}, {LogOf("200402"), 1}}));
  FHistorico = nullptr;
}

}  // namespace
