// The connection log on its own, driven as the main window drives it: a
// start, the polls, the exit, or a process that dies; the fakes' disk under
// it and the virtual clock. No window: its error boxes, status text and
// month boxes are tested on AppFixture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiskFixture.h"
#include "log/ConnectionLog.h"
#include "log/MonthLog.h"
#include "log/StepErrors.h"

namespace apptest {

class LogFixture : public FakeDisk {
 protected:
  ~LogFixture() override { log.reset(); }

  // The program starts: a new log, as the window makes it, recovers what a
  // marker left. Answers the error the window would show, "" for none.
  // With `folderFault`: another program holds the folder's lock file.
  std::string Start(const std::string& folderFault = "") {
    EXPECT_EQ(log, nullptr) << "the program runs already";
    log = std::make_unique<TConnectionLog>();
    if (!folderFault.empty()) log->WaitForFolder(folderFault);
    TStepErrors errors;
    log->RecoverOpenSession(errors);
    NotePower();
    return TextOf(errors);
  }

  // One poll, 15 s after the last, whose listing tells of a connection
  // when one is `seen`. Answers the first error, "" for none.
  std::string Poll(bool seen) {
    backend.AdvanceTime(15000);
    TStepErrors errors;
    log->Poll([&] { if (seen) log->ConnectionListed(); }, errors);
    NotePower();
    return TextOf(errors);
  }
  // The same, its listing naming each connection of `names`.
  std::string Poll(const std::vector<std::string>& names) {
    backend.AdvanceTime(15000);
    TStepErrors errors;
    log->Poll([&] { for (const std::string& name : names) log->ConnectionListed(name); }, errors);
    NotePower();
    return TextOf(errors);
  }
  void Polls(int count, bool seen) {
    for (int i = 0; i < count; ++i) Poll(seen);
  }

  // The program is closed: what is owed gets its last try.
  void Exit() {
    TStepErrors ignored;
    log->Exit(ignored);
    NotePower();
    log.reset();
  }
  // The process dies: what the log held in memory is gone, with no last try.
  void Kill() { log.reset(); }

  // A crashed session's marker held by another program at the start while
  // a session comes and goes (21:00:15 to 21:00:45), then freed.
  void HoldMarkerThroughASession() {
    SetCrashedSession(fakes.files);
    fakes.files.LockFile(kMarker);
    Start();
    Poll(true);   // 21:00:15
    Poll(true);   // 21:00:30
    Poll(false);  // 21:00:45
    fakes.files.LockFile(kMarker, false);
  }

  // The running program's log.
  TConnectionLog& Log() { return *log; }

  // A case of a table begins here: no program running, an empty disk with
  // the power on, no fault set, the clock at kStart.
  void Fresh() {
    Kill();
    EmptyDisk();
    powerWentAt_ = -1;
  }

  // The month log reads as the month boxes read it.
  void ExpectLogReads(const std::string& name = kLog) {
    TMonth month{};
    ASSERT_TRUE(MonthOfLogName(name, month)) << name;
    if (fakes.files.HasFile(name)) {
      EXPECT_NO_THROW(MonthTotalMinutes(month)) << File(name);
    }
  }

  // ---------------------------------------------------------------- power cuts

  struct Cut {
    std::size_t call;  // the power went before this file call of the scenario
    bool happened;     // false: the scenario ran whole
    int second;        // seconds after 21:00:00 of the step the power went in
  };

  // Cuts the power before each file call of `scenario` in turn, and once
  // not at all: each time on an empty disk set up by `setUp` (whose file
  // calls are not counted), then the program starts again on what the disk
  // kept and dies at once. That start raises nothing, leaves no marker and
  // no file open, and the log reads; `check` sees the rest.
  void WalkPowerCuts(const std::function<void()>& setUp, const std::function<void()>& scenario,
                     const std::function<void(const Cut&)>& check) {
    Fresh();
    setUp();
    fakes.files.ClearCalls();
    scenario();
    const std::size_t calls = fakes.files.CallCount();
    ASSERT_GT(calls, 0u);
    for (std::size_t k = 0; k <= calls; ++k) {
      SCOPED_TRACE(k < calls ? "power cut before file call " + std::to_string(k) : "no power cut");
      Fresh();
      setUp();
      fakes.files.ClearCalls();
      fakes.files.CutPowerAfter(k);
      scenario();
      const Cut cut{k, k < calls, powerWentAt_ < 0 ? 1 << 30 : powerWentAt_};
      EXPECT_EQ(fakes.files.PowerIsOff(), cut.happened);
      Kill();
      fakes.files.PowerOn();
      EXPECT_EQ(Start(), "");
      Kill();
      EXPECT_FALSE(fakes.files.HasFile(kMarker)) << File(kMarker);
      EXPECT_EQ(fakes.files.OpenHandles(), 0u);
      ExpectLogReads();
      check(cut);
      if (HasFailure()) return;
    }
  }

  // ---------------------------------------------------------------- sessions on file

  struct Session {
    int start;                   // the connect line's second after 21:00:00
    int earliestEnd, latestEnd;  // where its disconnect line may stand
    bool mayBeOpen = false;      // its connect line may be the log's last line
    bool mayBeMissing = false;   // it may not be on file at all
  };
  // The log holds `before`, then each session once, in order, each closed
  // within its bounds, and nothing else. A session left open ends the list.
  void ExpectSessions(const std::string& before, const std::vector<Session>& sessions,
                      const std::string& name = kLog) {
    const std::string log = fakes.files.Contents(name).value_or("");
    ASSERT_EQ(log.substr(0, before.size()), before) << log;
    std::vector<std::string> lines;
    for (std::size_t at = before.size(), end; at < log.size(); at = end + 2) {
      end = log.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "a line with no line break:\n" << log;
      lines.push_back(log.substr(at, end - at));
    }
    std::size_t next = 0;
    for (const Session& s : sessions) {
      if (s.mayBeMissing && (next == lines.size() || lines[next] + "\r\n" != C(At(s.start)))) continue;
      ASSERT_LT(next, lines.size()) << "session at " << s.start << " missing:\n" << log;
      EXPECT_EQ(lines[next] + "\r\n", C(At(s.start))) << log;
      ++next;
      if (s.mayBeOpen && next == lines.size()) break;
      ASSERT_LT(next, lines.size()) << "session at " << s.start << " not closed:\n" << log;
      const std::string& close = lines[next++];
      ASSERT_EQ(close.size(), 34u) << log;
      EXPECT_EQ(close.substr(19), " - Desconectado") << log;
      EXPECT_GE(SecondOf(close), s.earliestEnd) << log;
      EXPECT_LE(SecondOf(close), s.latestEnd) << log;
    }
    EXPECT_EQ(next, lines.size()) << "lines beyond the sessions:\n" << log;
  }

  std::unique_ptr<TConnectionLog> log;

 private:
  static std::string TextOf(const TStepErrors& errors) {
    try {
      errors.Raise();
    } catch (const EInOutError& e) {
      return e.FileName + ": error " + std::to_string(e.ErrorCode);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  // The second of the first step that ended with the power gone.
  void NotePower() {
    if (powerWentAt_ < 0 && fakes.files.PowerIsOff())
      powerWentAt_ = static_cast<int>(std::lround((Now() - kStart) * 86400.0));
  }
  int powerWentAt_ = -1;
};

}  // namespace apptest
