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
    hungUp_.clear();
  }
  // One the user makes again, once the others went, is told of anew.
  if (poll.Listed.empty()) hungUp_.clear();
  if (!poll.Enabled || KeptIn(poll.Cycle)) {
    state_ = TState::Idle;
    return TAction::None;
  }
  // A connection the hang-up did not close is not hung up again.
  const bool fresh = std::any_of(poll.Listed.begin(), poll.Listed.end(), [this](std::int32_t handle) {
    return std::find(hungUp_.begin(), hungUp_.end(), handle) == hungUp_.end();
  });
  switch (state_) {
    case TState::Idle:
      if (!poll.Reached || !fresh) return TAction::None;
      state_ = TState::Counting;
      told_ = poll.Tick;
      return TAction::Announce;
    case TState::Counting:
      // Gone by itself, or the allowance grew: nothing to close now.
      if (!poll.Reached || !fresh) {
        state_ = TState::Idle;
        return TAction::None;
      }
      // Unsigned: right across the tick count's wrap.
      if (static_cast<std::uint32_t>(poll.Tick - told_) < kCountdownMs) return TAction::None;
      state_ = TState::Idle;
      toHangUp_.clear();
      for (std::int32_t handle : poll.Listed)
        if (std::find(hungUp_.begin(), hungUp_.end(), handle) == hungUp_.end()) toHangUp_.push_back(handle);
      hungUp_.insert(hungUp_.end(), toHangUp_.begin(), toHangUp_.end());
      return TAction::HangUp;
  }
  return TAction::None;
}

void TLimitStop::Keep(std::uint32_t cycle) {
  keptCycle_ = cycle;
  state_ = TState::Idle;
}

void TLimitStop::Cancel() { state_ = TState::Idle; }
