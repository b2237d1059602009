// Walks: the power cut before each file call of a scenario in turn, or a
// file held by another program over every window of polls; after each, the
// program starts again on what the disk kept, and the log must hold every
// session once, in order, none longer than it was, none closed earlier than
// what was on the disk allows.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class PowerCuts : public LogFixture {};

// Without a walk: what each poll wrote is on the disk by the time the power
// goes, not only handed to the file system, so that the next start finds the
// connect line and the last heartbeat and closes the session.
TEST_F(PowerCuts, WhatAPollWroteIsOnTheDiskWhenThePowerGoes) {
  // The disk keeps what was flushed; the process is gone with its state.
  auto cutThePower = [this] {
    fakes.files.PowerCut();
    Kill();
  };
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(Poll(true), "");  // 21:00:15 connect line and marker
  EXPECT_EQ(Poll(true), "");  // 21:00:30 heartbeat
  cutThePower();
  EXPECT_EQ(File(kLog), C("21:00:15"));
  // The heartbeat, then the session's connect stamp.
  EXPECT_EQ(File(kMarker), M("21:00:30") + "\r\n" + M("21:00:15") + "\r\n");

  EXPECT_EQ(Start(), "");  // the recovery closes the session with the heartbeat
  cutThePower();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
  EXPECT_EQ(File(kMarker), "<missing>");

  EXPECT_EQ(Start(), "");
  EXPECT_EQ(Poll(true), "");   // 21:00:45 a new session
  EXPECT_EQ(Poll(false), "");  // 21:01:00 it ends
  cutThePower();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45") + D("21:01:00"));
  EXPECT_EQ(File(kMarker), "<missing>");
}

// Connect, two heartbeats, disconnect; a second session, killed after one
// heartbeat; a start that recovers it. Every session that began before the
// cut is on file, closed no later than it ended and no earlier than one
// heartbeat before the cut.
TEST_F(PowerCuts, EverySessionOfACycleAndACrashIsOnFileOnce) {
  struct Seen {
    int start, end;  // the connect poll, the disconnect poll or the last heartbeat
  };
  const Seen seen[] = {{15, 60}, {75, 90}};
  WalkPowerCuts([] {},
                [this] {
                  Start();
                  Poll(true);   // 15
                  Poll(true);   // 30
                  Poll(true);   // 45
                  Poll(false);  // 60
                  Poll(true);   // 75
                  Poll(true);   // 90
                  Kill();
                  backend.AdvanceTime(15000);
                  Start();  // 105
                  Kill();
                },
                [&](const Cut& cut) {
                  std::vector<Session> sessions;
                  for (const Seen& s : seen)
                    if (s.start <= cut.second) {
                      Session session{s.start, std::min(s.end, cut.second) - 15, s.end};
                      // A session that began in the step the power went in may be lost with it.
                      session.mayBeMissing = s.start == cut.second;
                      sessions.push_back(session);
                    }
                  ExpectSessions("", sessions);
                });
}

// A crashed session found at a start while the log is held: its close is
// owed, a new session carries it in its marker, the log frees up, and the
// program is closed during the session. The crashed session closes at its
// own heartbeat, never twice, and the new one is whole.
TEST_F(PowerCuts, ACloseOwedAtStartIsCarriedByTheNextSessionsMarker) {
  WalkPowerCuts(
      [this] {
        SetCrashedSession(fakes.files);
        fakes.files.LockFile(kLog);
      },
      [this] {
        Start();
        Poll(true);  // 15
        Poll(true);  // 30
        fakes.files.LockFile(kLog, false);
        Poll(true);  // 45
        Poll(true);  // 60
        Exit();
        backend.AdvanceTime(15000);
        Start();  // 75
        Kill();
      },
      [this](const Cut& cut) {
        std::vector<Session> sessions;
        if (cut.second >= 15) sessions.push_back({15, std::min(60, cut.second) - 15, 60, false, cut.second == 15});
        ExpectSessions(C("20:00:00") + D("20:10:00"), sessions);
      });
}

// A session's first heartbeat cannot write the marker (another program had
// it a moment) while the log is held, so its connect line is owed. At the
// next poll both are free: the heartbeat writes the marker before the owed
// connect line goes on file, so a cut anywhere leaves no session open.
TEST_F(PowerCuts, TheMarkerNamesASessionBeforeItsOwedConnectLineGoesOnFile) {
  WalkPowerCuts(
      [this] {
        fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
        fakes.files.LockFile(kLog);
        Start();
        fakes.files.FailNext(FileOp::Open, 32, 1, kMarkerTemp);
        Poll(true);  // 21:00:15: the marker not written, the connect line owed
        fakes.files.LockFile(kLog, false);
      },
      [this] { Poll(true); },  // 21:00:30
      [this](const Cut&) {
        // The session may be lost, never left open.
        ExpectSessions(C("20:00:00") + D("20:10:00"), {{15, 15, 30, false, true}});
      });
}

// The marker held at the start while a session comes and goes: its lines
// wait behind the marker's read, the spare marker carrying them. The marker
// frees up and a poll with no session open reads it: a cut anywhere in that
// poll loses no line of either session and leaves none open.
TEST_F(PowerCuts, APollThatReadsAMarkerLateWithNoSessionOpenLeavesNoSessionOpen) {
  WalkPowerCuts(
      [this] { HoldMarkerThroughASession(); },
      [this] { Poll(false); },  // 21:01:00: the marker read
      [this](const Cut& cut) {
        const std::string before = C("20:00:00") + D("20:10:00");
        if (!cut.happened) {
          EXPECT_EQ(File(kLog), before + C("21:00:15") + D("21:00:45"));
        }
        ExpectSessions(before, {{15, 15, 45}});
      });
}

// The marker held at the start while a session opens and runs a minute:
// the spare marker names the session until the marker is read. A cut in the
// poll that reads it leaves the session closed at a heartbeat the disk
// kept, never lost or open.
TEST_F(PowerCuts, APollThatReadsAMarkerLateDuringASessionLeavesNoSessionOpen) {
  WalkPowerCuts(
      [this] {
        SetCrashedSession(fakes.files);
        fakes.files.LockFile(kMarker);
        Start();
        Polls(4, true);  // 21:00:15 .. 21:01:00
        fakes.files.LockFile(kMarker, false);
      },
      [this] { Poll(true); },  // 21:01:15: the marker read
      [this](const Cut& cut) {
        const std::string before = C("20:00:00") + D("20:10:00");
        if (!cut.happened) {
          EXPECT_EQ(File(kLog), before + C("21:00:15") + D("21:01:15"));
        }
        // Closed at its last heartbeat before the cut, at worst.
        ExpectSessions(before, {{15, 60, 75}});
      });
}

// A start that closes a session the marker carries, then writes the
// connect line behind it: a cut anywhere in it, and the start after,
// close each session once.
TEST_F(PowerCuts, ARecoveryCutShortClosesEachSessionOnce) {
  WalkPowerCuts(
      [this] {
        fakes.files.SetFile(kLog, C("20:00:00"));
        fakes.files.SetFile(kMarker, M("21:00:30") + "\r\n" + M("21:00:15") + "\r\n" + M("20:10:00") + " " +
                                         M("20:00:00") + "\r\n" + C("21:00:15"));
      },
      [this] { Start(); },
      [this](const Cut&) { EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30")); });
}

// ---------------------------------------------------------------- a file held over some polls

// The link at each poll (second 15 * i after 21:00:00): three sessions, the
// last still up when the walk ends.
constexpr bool kLink[] = {false, true, true, false, true, true, false, true, true};
constexpr int kPolls = 8;

class HeldFileWalk : public LogFixture {
 protected:
  enum class End { Kill, Exit };
  enum class Next { Free, StillHeld };

  void Walk(const char* held, int heldFrom, int heldUntil, int last, End end, Next next) {
    Fresh();
    Start();
    for (int i = 1; i <= last; ++i) {
      if (i == heldFrom) fakes.files.LockFile(held);
      if (i == heldUntil) fakes.files.LockFile(held, false);
      Poll(kLink[i]);
    }
    end == End::Kill ? Kill() : Exit();
    if (next == Next::StillHeld) {
      // A start while the file is still held; it frees up two polls later.
      Start();
      Poll(false);
      fakes.files.LockFile(held, false);
      Poll(false);
      Exit();
    } else {
      fakes.files.LockFile(held, false);
      Start();
      Exit();
    }
  }

  // Every session seen by poll `last` once, closed between its last
  // heartbeat and its end. While the marker is held no heartbeat reaches
  // the disk: a session may then close as early as its start, and one cut
  // off with no marker that names it may stay open.
  void Check(int last, bool markerHeld) {
    struct Seen {
      int start;  // the poll that saw it first, in seconds
      int end;    // the poll that saw it gone; large while it is up
    };
    constexpr Seen kSeen[] = {{15, 45}, {60, 90}, {105, 1 << 20}};
    std::vector<Session> sessions;
    for (const Seen& s : kSeen) {
      if (s.start > 15 * last) break;
      const int until = std::min(s.end, 15 * last);
      sessions.push_back({s.start, markerHeld ? s.start : until - 15, until, markerHeld});
    }
    ExpectSessions("", sessions);
    EXPECT_FALSE(fakes.files.HasFile(kMarker)) << File(kMarker);
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
};

// The month log or the marker held by another program over some polls of
// three sessions, and the program killed or closed at some poll: whatever
// the window and the moment, once the file is free again every session is
// on file once, in order.
TEST_F(HeldFileWalk, EverySessionOnceWhateverTheHoldAndTheEnd) {
  auto walk = [this](const char* held, int from, int until, int last, End end, Next next) {
    SCOPED_TRACE(std::string(held) + " held from poll " + std::to_string(from) + " until " + std::to_string(until) +
                 ", program " + (end == End::Kill ? "killed" : "closed") + " after poll " + std::to_string(last) +
                 (next == Next::StillHeld ? ", restarted while held" : ""));
    Walk(held, from, until, last, end, next);
    Check(last, held == std::string(kMarker));
  };
  for (const char* held : {kLog, kMarker})
    for (int from = 1; from <= kPolls; ++from)
      for (int until = from + 1; until <= kPolls + 1; ++until)
        for (int last = from; last <= kPolls; ++last)
          for (const End end : {End::Kill, End::Exit})
            for (const Next next : {Next::Free, Next::StillHeld}) {
              walk(held, from, until, last, end, next);
              if (HasFailure()) return;
            }
}

}  // namespace
