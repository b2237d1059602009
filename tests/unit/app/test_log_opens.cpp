// How often a task opens each log: once. A session across the turn of the
// month needs both logs; nothing reads either of them twice for it.
#include <gtest/gtest.h>

#include <map>

#include "AppFixture.h"
#include "log/SessionsCsv.h"
#include "log/Tariff.h"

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

// The same with billing cycles from the 15th: the list of cycles and the
// sessions of the current one, which spans both logs.
TEST_F(LogOpens, TheHistorysCycleAndItsRowsOpenEachLogOnce) {
  fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "DiaInicio", 15);
  CreateMainWindow();
  CreateHistory();
  fakes.files.ClearCalls();
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_TRUE(FHistorico->Visible());
  EXPECT_EQ(FHistorico->ListaSessoes->ItemCount(), 3);  // the session across the turn once
  EXPECT_EQ(Counted(), (Opens{{LogOf("200312"), 1}, {kLog, 1}, {LogOf("200402"), 1}}));
  FHistorico = nullptr;
}

// With a tariff the cost of each month or cycle comes from the same
// reading as its other figures, and the current one's forecast with it.
TEST_F(LogOpens, WithATariffTheHistorysRowsAndCostsOpenEachLogOnce) {
  TTariff tariff;
  tariff.PlanCents = 2990;
  tariff.HourCents = 150;
  WriteTariff(tariff);
  for (const std::uint32_t startDay : {1u, 15u}) {
    SCOPED_TRACE(startDay);
    fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "DiaInicio", startDay);
    CreateMainWindow();
    CreateHistory();
    fakes.files.ClearCalls();
    FLinkhora->RxSpeedButton7->Click();
    ASSERT_TRUE(FHistorico->Visible());
    EXPECT_EQ(FHistorico->ListaPeriodos->Columns().back().Caption, "Custo");
    EXPECT_EQ(Counted(), (Opens{{LogOf("200312"), 1}, {kLog, 1}, {LogOf("200402"), 1}}));
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

// While a refresh reads the logs again, the sessions it replaces are no
// longer held: the table is replaced, never doubled.
TEST_F(LogOpens, ARefreshReadsWithTheOldSessionsGone) {
  class TWatch final : public winapi::IFileApi {
   public:
    explicit TWatch(winapi::IFileApi& files) : files_(files) {}
    long Open(const std::string& name, winapi::FileOpen mode, winapi::HFile* file) override {
      if (name == kLog) rowsWhileReading.push_back(FHistorico->ListaSessoes->ItemCount());
      return files_.Open(name, mode, file);
    }
    long Write(winapi::HFile f, const void* d, std::size_t n) override { return files_.Write(f, d, n); }
    long Read(winapi::HFile f, void* d, std::size_t n, std::size_t* got) override { return files_.Read(f, d, n, got); }
    long Flush(winapi::HFile f) override { return files_.Flush(f); }
    long Close(winapi::HFile f) override { return files_.Close(f); }
    bool Exists(const std::string& name) override { return files_.Exists(name); }
    bool ReadOnly(const std::string& name) override { return files_.ReadOnly(name); }
    long Delete(const std::string& name) override { return files_.Delete(name); }
    long Rename(const std::string& from, const std::string& to) override { return files_.Rename(from, to); }
    long Truncate(winapi::HFile f, std::uint64_t size) override { return files_.Truncate(f, size); }
    std::vector<std::string> FindFiles(const std::string& pattern) override { return files_.FindFiles(pattern); }
    std::vector<int> rowsWhileReading;

   private:
    winapi::IFileApi& files_;
  };
  CreateMainWindow();
  CreateHistory();
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_EQ(FHistorico->ListaSessoes->ItemCount(), 3);
  TWatch watch(fakes.files);
  winapi::SetFiles(&watch);
  FHistorico->Refresh();
  winapi::SetFiles(&fakes.files);
  EXPECT_EQ(watch.rowsWhileReading, std::vector<int>{0});
  EXPECT_EQ(FHistorico->ListaSessoes->ItemCount(), 3);
  FHistorico = nullptr;
}

}  // namespace
