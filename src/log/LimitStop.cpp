#include "log/LimitStop.h"

#include <algorithm>

bool ConnectionCounts(const std::string& counted, std::string_view name) { return counted.empty() || name == counted; }

bool SessionCounts(const std::string& counted, const TNames& names) {
  return counted.empty() || std::find(names.begin(), names.end(), counted) != names.end();
}

TLimitStop::TAction TLimitStop::Poll(const TPoll& poll) {
  // A new cycle starts afresh: nothing hung up, nothing told yet.
  if (poll.Cycle != cycle_) {
    cycle_ = poll.Cycle;
    state_ = TState::Idle;
  }
  if (!poll.Enabled || KeptIn(poll.Cycle)) {
    state_ = TState::Idle;
    return TAction::None;
  }
  switch (state_) {
    case TState::Idle:
      if (!poll.Reached || !poll.Listed) return TAction::None;
      state_ = TState::Counting;
      told_ = poll.Tick;
      return TAction::Announce;
    case TState::Counting:
      // Gone by itself, or the allowance grew: nothing to close now.
      if (!poll.Reached || !poll.Listed) {
        state_ = TState::Idle;
        return TAction::None;
      }
      // Unsigned: right across the tick count's wrap.
      if (static_cast<std::uint32_t>(poll.Tick - told_) < kCountdownMs) return TAction::None;
      state_ = TState::HungUp;
      return TAction::HangUp;
    case TState::HungUp:
      // A connection the hang-up did not close is not hung up again; one
      // the user makes again, once the other went, is told of anew.
      if (!poll.Listed) state_ = TState::Idle;
      return TAction::None;
  }
  return TAction::None;
}

void TLimitStop::Keep(std::uint32_t cycle) {
  keptCycle_ = cycle;
  state_ = TState::Idle;
}
