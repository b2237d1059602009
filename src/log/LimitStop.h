// Stopping at the limit: once the counted connections reach the whole
// allowance, the user is told the connection will close in 60 seconds and
// may keep it for the cycle; then the counted connections are hung up. Never
// twice in a cycle unless the user connects again past the limit, and never
// without telling first (a start in a cycle already past it tells too).
// No window code: the main window asks at each poll and does what it says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/ConnectionNames.h"

// "Todas": every connection counts; else only the one of that name.
bool ConnectionCounts(const std::string& counted, std::string_view name);
// A session counts where one of its connections does ("Todas": every
// session, named or not).
bool SessionCounts(const std::string& counted, const TNames& names);

class TLimitStop {
 public:
  static constexpr std::uint32_t kCountdownMs = 60000;
  enum class TAction { None, Announce, HangUp };
  struct TPoll {
    bool Enabled = false;   // the option is on, and the hang-up is offered
    bool Reached = false;   // the counted connections' use reached the whole allowance
    std::uint32_t Cycle = 0;  // the cycle's tag (CycleTag)
    std::vector<std::int32_t> Listed;  // the counted connections listed now, by handle
    std::uint32_t Tick = 0;   // the tick count, in milliseconds
  };
  // What this poll is to do; for HangUp, the connections to hang up are
  // ToHangUp().
  TAction Poll(const TPoll& poll);
  const std::vector<std::int32_t>& ToHangUp() const { return toHangUp_; }
  // The user keeps the connection for the cycle `cycle`.
  void Keep(std::uint32_t cycle);
  // No allowance now: a countdown under way ends, and one that starts again
  // tells first.
  void Cancel();
  bool KeptIn(std::uint32_t cycle) const { return cycle != 0 && keptCycle_ == cycle; }
  bool CountingDown() const { return state_ == TState::Counting; }

 private:
  enum class TState { Idle, Counting };
  TState state_ = TState::Idle;
  std::uint32_t cycle_ = 0;
  std::uint32_t keptCycle_ = 0;
  std::uint32_t told_ = 0;  // the tick of the announcement
  // Hung up in this cycle and listed since: never hung up again. A handle
  // listed that is not among them is a connection made again.
  std::vector<std::int32_t> hungUp_;
  std::vector<std::int32_t> toHangUp_;
};
