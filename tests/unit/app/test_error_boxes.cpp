// The window's error boxes: one box per fault however many polls it lasts,
// none while one is open, the polls going on meanwhile, and what a box says.
#include <gtest/gtest.h>

#include <functional>

#include "AppFixture.h"
#include "LimitFixture.h"

namespace {

using namespace apptest;

class ErrorBoxes : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }

  // The marker's first line, or "<missing>".
  std::string Beat() const {
    const std::string m = File(kMarker);
    return m == "<missing>" ? m : m.substr(0, m.find("\r\n"));
  }
};

// A fault shows one box however many polls it lasts, a box the user has
// closed included; once a poll has gone through, the next fault shows one.
TEST_F(ErrorBoxes, OneBoxPerFault) {
  fakes.files.SetDiskCapacity(0);  // the heartbeat fails at every poll
  Connect();
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "N\xE3o foi poss\xEDvel acessar o arquivo Linkhora Conectado.tvx (erro 112).\nThere is not enough space on the disk.");
  EXPECT_TRUE(FLinkhora->Log.SessionOpen());
  fakes.files.SetDiskCapacity(std::nullopt);
  Poll();  // clear: the owed connect line and the heartbeat go through
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(Boxes().size(), 1u);
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes().size(), 2u);
  fakes.files.LockFile(kLog, false);
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:45"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// Each fault stops the write steps of the polls it lasts and shows one box;
// once it clears, the log holds every line in order, alternating, and the
// marker is right.
TEST_F(ErrorBoxes, OneBoxForAFaultThatLastsAndNoLineLostByIt) {
  struct Fault {
    const char* name;
    std::function<void(winapi::fakes::FakeFiles&, bool)> set;
  } faults[] = {
      {"disk full", [](auto& f, bool on) { f.SetDiskCapacity(on ? std::optional<std::size_t>(f.UsedBytes()) : std::nullopt); }},
      {"read-only directory", [](auto& f, bool on) { f.SetReadOnlyDirectory(on); }},
      {"log locked by another process", [](auto& f, bool on) { f.LockFile(kLog, on); }},
  };
  // When the fault starts: before the connect, before the disconnect.
  for (const auto& fault : faults) {
    for (int phase = 0; phase < 2; ++phase) {
      SCOPED_TRACE(std::string(fault.name) + (phase == 0 ? " at connect" : " at disconnect"));
      fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
      fakes.files.RemoveFile(kMarker);
      backend.MessageBoxes.clear();
      Disconnect();
      if (phase == 1) {
        Connect();
        Poll();
      }
      fault.set(fakes.files, true);
      if (phase == 0) Connect(); else Disconnect();
      Poll();
      Poll();
      EXPECT_EQ(backend.MessageBoxes.size(), 1u);  // one report for the fault, not one per poll
      fault.set(fakes.files, false);
      Poll();
      Disconnect();
      Poll();
      Poll();
      const std::string log = File(kLog);
      std::vector<std::string> lines;
      for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
      for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find(i % 2 == 0 ? " - Conectado" : " - Desconectado"), 19u) << log;
      EXPECT_EQ(lines.size() % 2, 0u) << log;
      EXPECT_FALSE(fakes.files.HasFile(kMarker));
      EXPECT_FALSE(FLinkhora->Log.Owes());
      EXPECT_EQ(fakes.files.OpenHandles(), 0u);
    }
  }
}

// The month log held open elsewhere for a minute while a connection comes
// up; the user leaves the error box open all that time. The polls inside
// the box's loop keep the heartbeat going and open no second box; once the
// log is free the connect line is written once, with the stamp of the poll
// that saw the connection.
TEST_F(ErrorBoxes, WhileABoxIsOpenThePollsGoOnAndShowNoOther) {
  std::vector<std::string> beats;
  backend.WhileMessageBoxOpen = [&](const headless::MessageBoxRecord&) {
    for (int i = 0; i < 4; ++i) {
      Poll();
      beats.push_back(Beat());
    }
    fakes.files.LockFile(kLog, false);
    Poll();  // the owed line goes out; the box is still open
    beats.push_back(Beat());
  };
  fakes.files.LockFile(kLog);
  Connect();
  Poll();  // 21:00:15
  EXPECT_EQ(backend.MostOpenMessageBoxes, 1);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(beats, (std::vector<std::string>{M("21:00:30"), M("21:00:45"), M("21:01:00"), M("21:01:15"),
                                             M("21:01:30")}));
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:15");
  Disconnect();
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:45"));
  EXPECT_EQ(File(kMarker), "<missing>");
}

// Whatever fails while an error box is open shows nothing more, whoever
// raised it; after the box, boxes show again.
TEST_F(ErrorBoxes, NoSecondBoxWhileOneIsOpen) {
  int nested = 0;
  backend.WhileMessageBoxOpen = [&](const headless::MessageBoxRecord&) {
    if (nested++ > 0) return;
    app->Dispatch([] { throw Exception("another fault"); });
    app->ShowException("a third one");
  };
  app->ShowException("first");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"first."});
  EXPECT_EQ(backend.MostOpenMessageBoxes, 1);
  EXPECT_FALSE(app->ErrorBoxOpen());
  app->ShowException("later");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"first.", "later."}));
}

TEST_F(ErrorBoxes, TheBoxSaysTheFaultAndTheFile) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string shown;
  } cases[] = {
      {"a file error: the system's words on a second line", [] { throw EInOutError(32, "Linkhora 200401.tvx"); },
       "N\xE3o foi poss\xEDvel acessar o arquivo Linkhora 200401.tvx (erro 32).\nThe process cannot access the file because it is "
       "being used by another process."},
      {"disk full", [] { throw EInOutError(39, "Linkhora Conectado.tvx"); },
       "N\xE3o foi poss\xEDvel acessar o arquivo Linkhora Conectado.tvx (erro 39).\nThe disk is full."},
      {"a code the system has no words for", [] { throw EInOutError(1234, "x.tvx"); },
       "N\xE3o foi poss\xEDvel acessar o arquivo x.tvx (erro 1234)."},
      {"the text-file layer's own code", [] { throw EInOutError(103, "x.tvx"); },
       "N\xE3o foi poss\xEDvel acessar o arquivo x.tvx (erro 103).\nArquivo n\xE3o aberto."},
      {"no file name", [] { throw EInOutError(5); },
       "N\xE3o foi poss\xEDvel acessar um arquivo (erro 5).\nAccess is denied."},
      {"a NUL byte: up to it, the full stop where it is seen",
       [] { throw EConvertError(std::string("'05/01\0/2004' is not a valid date and time", 42)); }, "'05/01."},
      {"a NUL in the file's name", [] { throw EInOutError(5, std::string("ab\0cd", 5)); },
       "N\xE3o foi poss\xEDvel acessar o arquivo ab.\nAccess is denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.MessageBoxes.clear();
    app->Dispatch(c.raise);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.shown);
    EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  }
}

// The log and the marker held during a session: the box for the first
// fault covers the disconnect line that cannot be written and the totals
// that cannot be read with it, until the poll goes through.
TEST_F(ErrorBoxes, OneBoxForTheLogAndMarkerHeldAcrossTheDisconnect) {
  Connect();
  Poll();
  fakes.files.LockFile(kLog);
  fakes.files.LockFile(kMarker);
  Poll();
  ASSERT_EQ(Boxes().size(), 1u);
  Disconnect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
  fakes.files.LockFile(kLog, false);
  fakes.files.LockFile(kMarker, false);
  Poll();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:45"));
}

// The marker and the spare both held from before the start: the start tells
// of the marker; a session after the lines stopped waiting for them has no
// marker to go to, which one box tells, and the heartbeat after the hold
// ends goes on file.
TEST_F(ErrorBoxes, BothMarkersHeldTellOnceThatTheHeartbeatHasNowhereToGo) {
  const std::string kSpare = "Linkhora Conectado 2.tvx";
  Exit();
  SetCrashedSession(fakes.files);
  fakes.files.SetFile(kSpare, M("20:30:00") + "\r\n" + M("20:20:00") + "\r\n");
  fakes.files.LockFile(kMarker);
  fakes.files.LockFile(kSpare);
  CreateMainWindow();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].substr(0, Boxes()[0].find('\n')),
            "N\xE3o foi poss\xEDvel acessar o arquivo Linkhora Conectado.tvx (erro 32).");
  for (int i = 0; i < 10; ++i) Poll();  // to 21:02:30
  Connect();
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Boxes()[0],
                                               "N\xE3o foi poss\xEDvel acessar o arquivo " + kSpare +
                                                   " (erro 32).\nThe process cannot access the file because it is "
                                                   "being used by another process."}));
  fakes.files.LockFile(kMarker, false);
  fakes.files.LockFile(kSpare, false);
  Poll();  // 21:03:45
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Beat(), M("21:03:45"));
  EXPECT_FALSE(fakes.files.HasFile(kSpare));
}

// A fault met at start is the same fault when a poll meets it: one box,
// naming the file (and the line whose stamp does not read), with a limit set
// or not, until what failed goes through.
class FaultsFromTheStart : public LimitFixture {};

TEST_F(FaultsFromTheStart, OneBoxPerFaultFromTheStartOn) {
  const std::string held = "N\xE3o foi poss\xEDvel acessar o arquivo Linkhora 200401.tvx (erro 32).\nThe process cannot "
                           "access the file because it is being used by another process.";
  const std::string unstamped = "Linkhora 200401.tvx, linha 1: ' - Conectado' is not a valid date and time.";
  struct Case {
    const char* name;
    std::string log;
    bool locked;
    std::string box;
  } cases[] = {
      {"a log held from before the start", C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00"), true, held},
      {"a log whose lines carry no stamp", " - Conectado\r\n - Desconectado\r\n", false, unstamped},
      {"a stamp that does not read", C("04/01/2004 10:00:00") + "04/01/2004 1O:50:00 - Desconectado\r\n", false,
       "Linkhora 200401.tvx, linha 2: '04/01/2004 1O:50:00' is not a valid date and time."},
  };
  for (const Case& c : cases)
    for (std::uint32_t hours : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + (hours ? ", a limit set" : ""));
      Fresh();
      Limit(hours, 4);
      fakes.files.SetFile(kLog, c.log);
      if (c.locked) fakes.files.LockFile(kLog);
      Connect();  // up before the start: the first poll writes its connect line
      CreateMainWindow();
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
      for (int i = 0; i < 4; ++i) Poll();
      Disconnect();  // the session's end reads the totals again
      Poll();
      Poll();
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
      Exit();
      CreateMainWindow();  // a start tells it again, once
      Poll();
      EXPECT_EQ(Boxes(), (std::vector<std::string>{c.box, c.box}));
      Exit();
    }
}

// Once the totals read through, the fault is over: the same fault later is
// told again.
TEST_F(FaultsFromTheStart, AFaultOfTheTotalsIsToldAgainAfterTheyReadThrough) {
  fakes.files.SetFile(kLog, std::string(" - Conectado\r\n - Desconectado\r\n"));
  CreateMainWindow();
  ASSERT_EQ(Boxes().size(), 1u);
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:30:00"));
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");
  fakes.files.SetFile(kLog, fakes.files.Contents(kLog).value() + " - Conectado\r\n - Desconectado\r\n");
  Connect();
  Poll();
  Disconnect();
  Poll();
  EXPECT_EQ(Boxes().size(), 2u) << ::testing::PrintToString(Boxes());
}

}  // namespace
