// The allowance at work: the time the current billing cycle has used (the
// closed sessions of its month logs, read when something changed, plus the
// running session up to the last poll), its figure for the tray tip, and the
// two warnings, each given once per cycle and remembered in the registry.
// No window code: the main window asks and shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/Cycle.h"
#include "log/Tariff.h"
#include "vcl/SysUtils.h"

// The warnings, in the order the use reaches them.
enum class TWarning { None, Share, Whole };
// The cycle the forecast's warning was last given in, as WarnedCycle.
std::uint32_t ForecastWarnedCycle();
// What the forecast's warning says.
std::string ForecastWarningText(const TForecast& forecast, const TLimitSettings& settings, const TCycle& cycle);

// "36 h 12 min de 40 h (90%)": whole minutes and whole percent, both cut
// down, so the figure never claims more than was used.
// Past the limit at 100 h or more it drops the minutes, to stay within
// kMaxUsageCaption characters.
std::string UsageCaption(std::int64_t seconds, int limitHours);
inline constexpr std::size_t kMaxUsageCaption = 27;
// With a tariff, the cost beside the hours: "23 h 10 min de 20 h (115%),
// R$ 37,82" where it fits kMaxUsageCaption; else the share goes, then the
// minutes, then the limit, then the hours ("R$ 37,82" alone). Without a
// limit (0) there is no limit to drop: "23 h 10 min, R$ 37,82".
std::string UsageCostCaption(std::int64_t seconds, int limitHours, std::int64_t cents);
// The highest warning `seconds` has reached; None without a limit.
TWarning WarningReached(std::int64_t seconds, const TLimitSettings& settings);
// What the warning says, in a balloon or a box.
std::string WarningText(TWarning warning, std::int64_t seconds, const TLimitSettings& settings,
                        const TCycle& cycle);

// A cycle as the registry remembers it: its start as YYYYMMDD.
std::uint32_t CycleTag(const TCycle& cycle);
// The cycle each warning was last given in, from the settings' key: DWORDs
// "AvisoCiclo" (the share) and "LimiteCiclo" (the whole limit). A missing or
// wrong-typed value reads as 0, no cycle.
std::uint32_t WarnedCycle(TWarning warning);
// Whether the remembered `tag` says the warning was given in `cycle`: only
// that cycle's own tag does. A tag of a later cycle (the clock was ahead
// when it was given), of no cycle start or of no date tells nothing, so no
// value in the registry can keep a warning from coming.
bool WarnedIn(std::uint32_t tag, const TCycle& cycle);
// Raises ERegistryException when it cannot be written.
void RememberWarning(TWarning warning, std::uint32_t cycleTag);

class TCycleUse {
 public:
  TLimitSettings Settings;
  // With a tariff, the cycle's cost is counted beside its time.
  std::optional<TTariff> Tariff;

  // The closed sessions of the cycle `now` falls in, read from its month
  // logs. Raises EInOutError (the figure then stays unknown).
  void Recount(TDateTime now);
  // The figure needs the logs read again: never read, told so, or `now`
  // falls in another cycle than the one read.
  bool NeedsRecount(TDateTime now) const { return !counted_ || CycleOf(now, Settings.StartDay) != cycle_; }
  void Invalidate() { counted_ = false; }
  // A session closed whose lines are not all on file yet: it counts from
  // what is known until a recount finds it in the logs.
  void AddClosed(TDateTime start, TDateTime end);
  const TCycle& Cycle() const { return cycle_; }

  // Seconds used in the cycle: the closed sessions, and the running one
  // (`running`) from its start to the last poll, cut at the cycle's start.
  std::int64_t Seconds(bool running, TDateTime sessionStart, TDateTime lastPoll) const;
  // With a tariff, the cost of the same: the plan's price, the closed
  // sessions' and the running one's up to the last poll.
  std::optional<TCycleCost> Cost(bool running, TDateTime sessionStart, TDateTime lastPoll) const;
  // The cycle's end at this pace, with a tariff its cost too; none where
  // there is too little to go on.
  std::optional<TForecast> Forecast(TDateTime now, bool running, TDateTime sessionStart, TDateTime lastPoll) const;
  // The forecast's warning, once a cycle as the others, remembered in the
  // DWORD "PrevisaoCiclo": the forecast passes the allowance before the
  // share is reached.
  bool ForecastWarningDue(const std::optional<TForecast>& forecast, std::int64_t seconds);

  // The warning that falls due at this use, or None: each is given once a
  // cycle, also across restarts, and once a run however the clock moves
  // between cycles; when both are reached at once only the whole limit is
  // told, and the share counts as told too. What it answers counts as given:
  // it is remembered for the cycle whose use reached it (a registry that
  // cannot keep it only loses it at the next start).
  TWarning WarningDue(std::int64_t seconds);
  // The settings changed: the warnings of this cycle may come again.
  void ForgetWarnings();

 private:
  TCycle cycle_;
  bool counted_ = false;
  double closedMinutes_ = 0;
  std::optional<TCycleCost> closedCost_;
  // Whether each warning was given in `cycle`: as the registry remembers it
  // at the start, or given in this run.
  bool Given(TWarning warning, const TCycle& cycle) const;
  // The tags each warning was given in: the registry's at the start, then
  // every cycle this run gave it in (a clock set back and forward again).
  std::vector<std::uint32_t> shareGiven_;
  std::vector<std::uint32_t> wholeGiven_;
  std::vector<std::uint32_t> forecastGiven_;
  bool givenRead_ = false;
  bool forecastRead_ = false;
};
