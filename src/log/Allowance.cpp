/*
 * Measures the time used in a billing cycle against a monthly limit of hours, words the captions
 * and warnings in Portuguese, and keeps in the current user's registry the cycle each warning was
 * last given for. Recount starts TCycleUse's totals for closed sessions and AddClosed extends
 * them; Seconds, Cost and Forecast lay the running session over these without storing it. The
 * resulting seconds feed the captions, WarningDue and ForecastWarningDue. Recount has to succeed
 * first: until then AddClosed does nothing and Forecast returns nothing.
 */
#include "log/Allowance.h"

#include <algorithm>
#include <cmath>

#include "log/MonthLog.h"
#include "vcl/Registry.h"

namespace {
const char* const kShareValue = "AvisoCiclo";
const char* const kWholeValue = "LimiteCiclo";
const char* const kForecastValue = "PrevisaoCiclo";

// A missing key or value gives 0, which WarnedIn matches to no cycle, so a first run counts as not
// yet warned.
std::uint32_t ReadTag(const char* name) {
  TRegistry registry(winapi::kKeyQueryValue);
  registry.RootKey = winapi::kHkeyCurrentUser;
  std::uint32_t tag = 0;
  if (!registry.OpenKey(kSettingsKey, false) || !registry.ReadDword(name, tag)) return 0;
  return tag;
}

// Creates the key when it is missing. Failure surfaces as ERegistryException, which TCycleUse
// swallows because its in-memory lists already hold the answer.
void WriteTag(const char* name, std::uint32_t tag) {
  TRegistry registry;
  registry.RootKey = winapi::kHkeyCurrentUser;
  if (!registry.OpenKey(kSettingsKey, true)) throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
  registry.WriteDword(name, tag);
}

// Widened before the multiplication, since a 32-bit product would overflow above 596523 hours.
std::int64_t LimitSeconds(int hours) { return static_cast<std::int64_t>(hours) * 3600; }

// Whole seconds: the reader's minutes carry the log's own rounding.
std::int64_t SecondsOf(double minutes) { return std::llround(minutes * 60); }
}  // namespace

std::string UsageCaption(std::int64_t seconds, int limitHours) {
  seconds = std::max<std::int64_t>(seconds, 0);
  const std::int64_t minutes = seconds / 60;
  // The division truncates, so 100% shows only once the limit is reached: 359940 s of 100 h (99 h
  // 59 min) gives 99%. A limit of zero or less would divide by zero or make no sense, hence the
  // guard.
  const std::int64_t percent = limitHours > 0 ? seconds * 100 / LimitSeconds(limitHours) : 0;
  const std::string figure = Format("%lld h %lld min de %d h (%lld%%)", static_cast<long long>(minutes / 60),
                                    static_cast<long long>(minutes % 60), limitHours, static_cast<long long>(percent));
  // The oldest trays show 63 characters: the state line's 35, a break and
  // 27. Only a use of 100 h or more, past the limit, is longer; its minutes
  // go.
  if (figure.size() <= kMaxUsageCaption) return figure;
  return Format("%lld h de %d h (%lld%%)", static_cast<long long>(minutes / 60), limitHours,
                static_cast<long long>(percent));
}

// Tries the shapes from longest to shortest and takes the first that fits together with the money.
// The amount itself is never shortened; when even the hours do not fit beside it, it stands alone.
std::string UsageCostCaption(std::int64_t seconds, int limitHours, std::int64_t cents) {
  seconds = std::max<std::int64_t>(seconds, 0);
  const long long minutes = seconds / 60, hours = minutes / 60;
  const std::string money = MoneyText(cents);
  std::vector<std::string> shapes;
  if (limitHours > 0) {
    const long long percent = seconds * 100 / LimitSeconds(limitHours);
    shapes.push_back(Format("%lld h %lld min de %d h (%lld%%), ", hours, minutes % 60, limitHours, percent));
    shapes.push_back(Format("%lld h %lld min de %d h, ", hours, minutes % 60, limitHours));
    shapes.push_back(Format("%lld h de %d h, ", hours, limitHours));
  } else {
    shapes.push_back(Format("%lld h %lld min, ", hours, minutes % 60));
  }
  shapes.push_back(Format("%lld h, ", hours));
  for (const std::string& shape : shapes)
    if (shape.size() + money.size() <= kMaxUsageCaption) return shape + money;
  return money;
}

// The whole limit is tested first, as a use past it also passes the share. Multiplying both sides
// avoids rounding: with 10 h and 80%, 28800 s gives 2880000 against 36000 * 80, so the warning
// starts at exactly 8 h.
TWarning WarningReached(std::int64_t seconds, const TLimitSettings& settings) {
  if (settings.Hours <= 0) return TWarning::None;
  const std::int64_t limit = LimitSeconds(settings.Hours);
  if (seconds >= limit) return TWarning::Whole;
  if (seconds * 100 >= limit * settings.WarnPercent) return TWarning::Share;
  return TWarning::None;
}

std::string WarningText(TWarning warning, std::int64_t seconds, const TLimitSettings& settings,
                        const TCycle& cycle) {
  const std::string use = UsageCaption(seconds, settings.Hours) + " usados no ciclo de " + CycleCaption(cycle) + ".";
  // Accented letters are single-byte hex escapes. Such an escape also swallows a following digit
  // or letter from a to f, so split the literal there when rewording.
  if (warning == TWarning::Whole)
    return "Limite mensal atingido: " + use + " As horas al\xE9m do limite s\xE3o cobradas \xE0 parte.";
  return "Aviso do limite mensal: " + use;
}

// Packs the start date into decimal digits: year 2000, month 3, day 5 becomes 20000305. Cycles
// starting on different days therefore get different tags, and 0 stays free for "none".
std::uint32_t CycleTag(const TCycle& cycle) {
  const TDateTimeParts d = DecodeDateTime(cycle.Start);
  return static_cast<std::uint32_t>(d.Year * 10000 + d.Month * 100 + d.Day);
}

std::uint32_t WarnedCycle(TWarning warning) { return ReadTag(warning == TWarning::Whole ? kWholeValue : kShareValue); }

std::uint32_t ForecastWarnedCycle() { return ReadTag(kForecastValue); }

std::string ForecastWarningText(const TForecast& forecast, const TLimitSettings& settings, const TCycle& cycle) {
  return "Aviso do limite mensal: neste ritmo, o ciclo de " + CycleCaption(cycle) + " passar\xE1 de " +
         std::to_string(settings.Hours) + " h. " + ForecastText(forecast) + ".";
}

bool WarnedIn(std::uint32_t tag, const TCycle& cycle) { return tag != 0 && tag == CycleTag(cycle); }

void RememberWarning(TWarning warning, std::uint32_t cycleTag) {
  WriteTag(warning == TWarning::Whole ? kWholeValue : kShareValue, cycleTag);
}

// ---------------------------------------------------------------- TCycleUse

void TCycleUse::Recount(TDateTime now) {
  // Cleared before the reading, so an exception on the way leaves the object marked as not
  // counted.
  counted_ = false;
  cycle_ = CycleOf(now, Settings.StartDay);
  closedCost_.reset();
  if (Tariff) {
    // One reading for both.
    TCycleCost cost(*Tariff, cycle_, Settings.Hours);
    closedMinutes_ = ReadCycleCost(cost);
    closedCost_ = cost;
  } else {
    closedMinutes_ = CycleMinutes(cycle_);
  }
  counted_ = true;
}

void TCycleUse::AddClosed(TDateTime start, TDateTime end) {
  if (!counted_) return;
  closedMinutes_ += MinutesWithin(cycle_, start, end);
  if (closedCost_) closedCost_->Add(start, end);
}

std::optional<TCycleCost> TCycleUse::Cost(bool running, TDateTime sessionStart, TDateTime lastPoll) const {
  if (!closedCost_) return std::nullopt;
  // Works on a copy; adding to the stored cost would count the running session again at each call.
  TCycleCost cost = *closedCost_;
  if (running) cost.Add(sessionStart, lastPoll);
  return cost;
}

std::optional<TForecast> TCycleUse::Forecast(TDateTime now, bool running, TDateTime sessionStart,
                                             TDateTime lastPoll) const {
  if (!counted_) return std::nullopt;
  const std::optional<TCycleCost> cost = Cost(running, sessionStart, lastPoll);
  return ForecastCycle(cycle_, now, Seconds(running, sessionStart, lastPoll) / 60.0, cost ? &*cost : nullptr);
}

bool TCycleUse::ForecastWarningDue(const std::optional<TForecast>& forecast, std::int64_t seconds) {
  if (!ForecastPassesAllowance(forecast, Settings, seconds / 60.0)) return false;
  if (!forecastRead_) {
    forecastRead_ = true;
    // The registry holds one tag per warning, the list also those given since, so returning to an
    // earlier cycle does not repeat its warning.
    forecastGiven_ = {ForecastWarnedCycle()};
  }
  const TCycle& cycle = cycle_;
  if (std::any_of(forecastGiven_.begin(), forecastGiven_.end(), [&cycle](std::uint32_t tag) { return WarnedIn(tag, cycle); }))
    return false;
  const std::uint32_t tag = CycleTag(cycle_);
  // Recorded before the write, so a refused write still leaves the warning given once.
  forecastGiven_.push_back(tag);
  try {
    WriteTag(kForecastValue, tag);
  } catch (const ERegistryException&) {
  }
  return true;
}

std::int64_t TCycleUse::Seconds(bool running, TDateTime sessionStart, TDateTime lastPoll) const {
  double minutes = closedMinutes_;
  if (running) minutes += MinutesWithin(cycle_, sessionStart, lastPoll);
  // Rounded once, after closed and running minutes are summed, so their fractions do not round
  // separately.
  return SecondsOf(minutes);
}

bool TCycleUse::Given(TWarning warning, const TCycle& cycle) const {
  const std::vector<std::uint32_t>& given = warning == TWarning::Whole ? wholeGiven_ : shareGiven_;
  return std::any_of(given.begin(), given.end(), [&cycle](std::uint32_t tag) { return WarnedIn(tag, cycle); });
}

TWarning TCycleUse::WarningDue(std::int64_t seconds) {
  const TWarning reached = WarningReached(seconds, Settings);
  if (reached == TWarning::None) return TWarning::None;
  if (!givenRead_) {
    givenRead_ = true;
    shareGiven_ = {WarnedCycle(TWarning::Share)};
    wholeGiven_ = {WarnedCycle(TWarning::Whole)};
  }
  if (Given(reached, cycle_)) return TWarning::None;
  const std::uint32_t tag = CycleTag(cycle_);
  // Kept in memory first: a registry that refuses it must not bring the
  // warning back at every poll, nor an error box with it.
  for (TWarning w : {TWarning::Share, TWarning::Whole}) {
    // Reaching the whole limit marks the share as given too. With 10.5 h used of 10 h both are
    // recorded; raising the limit to 12 h at 80% (9.6 h) then brings no late share warning. The
    // comparison relies on Share ordering below Whole.
    if (w > reached || Given(w, cycle_)) continue;
    (w == TWarning::Share ? shareGiven_ : wholeGiven_).push_back(tag);
    try {
      RememberWarning(w, tag);
    } catch (const ERegistryException&) {
    }
  }
  return reached;
}

void TCycleUse::ForgetWarnings() {
  // Marked as read, so WarningDue does not load the old tags again if the writes of 0 below fail.
  givenRead_ = true;
  shareGiven_.clear();
  wholeGiven_.clear();
  for (TWarning w : {TWarning::Share, TWarning::Whole}) {
    try {
      RememberWarning(w, 0);
    } catch (const ERegistryException&) {
    }
  }
  // The forecast's is forgotten only where it was ever given: a registry
  // that never had the value is left without it.
  if (!forecastGiven_.empty() || ForecastWarnedCycle() != 0) {
    try {
      WriteTag(kForecastValue, 0);
    } catch (const ERegistryException&) {
    }
  }
  forecastRead_ = true;
  forecastGiven_.clear();
}
