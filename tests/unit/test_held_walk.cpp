// Another program holds the month log (or the marker) over some polls of
// three sessions, and the program dies or is closed at some poll. Whatever
// the window and the moment, once the file is free again every session is
// on file once, in order, and closed no later than it ended and no earlier
// than its last heartbeat.
#include <gtest/gtest.h>

#include <sstream>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";

// The link at each poll (second 15 * i after 21:00:00): three sessions, the
// last still up when the walk ends.
constexpr bool kLink[] = {false, true, true, false, true, true, false, true, true};
constexpr int kPolls = 8;

struct Session {
  int start;  // the poll that saw it first, in seconds
  int end;    // the poll that saw it gone; large while it is up
};
constexpr Session kSessions[] = {{15, 45}, {60, 90}, {105, 1 << 20}};

class HeldWalk : public AppFixture {
 protected:
  enum class End { Kill, Exit };
  enum class Next { Free, StillHeld };

  void Walk(const char* held, int heldFrom, int heldUntil, int last, End end, Next next) {
    Fresh();
    CreateMainWindow();
    for (int i = 1; i <= last; ++i) {
      if (i == heldFrom) fakes.files.LockFile(held);
      if (i == heldUntil) fakes.files.LockFile(held, false);
      Disconnect();
      if (kLink[i]) Connect();
      Poll();
    }
    end == End::Kill ? Kill() : Exit();
    Disconnect();
    if (next == Next::StillHeld) {
      // A start while the file is still held; it frees up two polls later.
      CreateMainWindow();
      Poll();
      fakes.files.LockFile(held, false);
      Poll();
      Exit();
    } else {
      fakes.files.LockFile(held, false);
      CreateMainWindow();
      Exit();
    }
  }

  static int SecondOf(const std::string& line) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(line.c_str() + 11, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return (h - 21) * 3600 + m * 60 + s;
  }

  // Every session seen by poll `last` once, closed between its last
  // heartbeat and its end. While the marker is held no heartbeat reaches
  // the disk: a session may then close as early as its start, and the last
  // one, cut off with no marker that names it, may stay open.
  void Check(int last, bool markerHeld) {
    const std::string log = File(kLog);
    std::istringstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      ASSERT_TRUE(!line.empty() && line.back() == '\r') << log;
      line.pop_back();
      lines.push_back(line);
    }
    std::size_t next = 0;
    for (const Session& s : kSessions) {
      if (s.start > 15 * last) break;
      ASSERT_LT(next, lines.size()) << "session at " << s.start << " missing:\n" << log;
      EXPECT_EQ(lines[next], C(s.start)) << log;
      if (markerHeld && next + 1 == lines.size()) {
        ++next;
        break;
      }
      ASSERT_LT(next + 1, lines.size()) << "session at " << s.start << " not closed:\n" << log;
      const std::string& close = lines[next + 1];
      ASSERT_EQ(close.size(), 34u) << log;
      EXPECT_EQ(close.substr(19), " - Desconectado") << log;
      const int until = std::min(s.end, 15 * last);
      EXPECT_LE(SecondOf(close), until) << log;
      EXPECT_GE(SecondOf(close), markerHeld ? s.start : until - 15) << log;
      next += 2;
    }
    EXPECT_EQ(next, lines.size()) << "lines beyond the sessions:\n" << log;
    EXPECT_FALSE(fakes.files.HasFile(kMarker)) << File(kMarker);
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }

  static std::string C(int second) {
    char text[40];
    std::snprintf(text, sizeof text, "05/01/2004 21:%02d:%02d - Conectado", second / 60, second % 60);
    return text;
  }
};

TEST_F(HeldWalk, EverySessionOnceWhateverTheHoldAndTheEnd) {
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
