// What the time online costs: the access plan's tariff, kept per user in the
// registry beside the allowance; the price of a session within a billing
// cycle, the cycle's cost, the forecast of the cycle's end, and money as the
// user's regional settings write it.
//
// Money is whole cents throughout, never a binary fraction.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "log/Cycle.h"
#include "vcl/SysUtils.h"

// Two layers, each optional (0 charges nothing), added up:
// - the plan: its price once per cycle; the allowance's hours (LimiteHoras)
//   are covered by it, each hour beyond costs ExcessHourCents;
// - the line: every hour online costs HourCents, or ReducedHourCents in the
//   cheap period, and each connection ConnectionCents.
// Time is billed in started blocks of IncrementSeconds.
struct TTariff {
  std::uint32_t PlanCents = 0;
  std::uint32_t ExcessHourCents = 0;
  std::uint32_t HourCents = 0;
  std::uint32_t ReducedHourCents = 0;
  // The cheap period: per weekday, Sunday first, bit h set when the hour
  // from h:00 to h+1:00 is cheap. Tariffs change on the hour; a mask takes
  // any number of spans a day, across midnight too.
  std::array<std::uint32_t, 7> ReducedHours{};
  std::uint32_t ConnectionCents = 0;
  // 1: by the second; 60: each started minute; N * 60: each started block of N minutes.
  std::uint32_t IncrementSeconds = 1;
  bool operator==(const TTariff&) const = default;
};

// Limits of what the settings take.
inline constexpr std::uint32_t kMaxCents = 9999999;       // R$ 99.999,99
inline constexpr std::uint32_t kMaxIncrementSeconds = 3600;  // a block of an hour
inline constexpr std::uint32_t kAllHours = 0xFFFFFF;      // the 24 bits of a day

// The hours [from, to) of one day: HoursMask(0, 6) is 00:00-06:00.
constexpr std::uint32_t HoursMask(int from, int to) {
  std::uint32_t mask = 0;
  for (int h = from; h < to; ++h) mask |= 1u << h;
  return mask;
}

// Why the registry's values read as no tariff.
enum class TTariffFault {
  None,          // a tariff was read
  NoTariff,      // no key, or none of the values: nothing was ever set
  Missing,       // some values are there, this one is not
  WrongType,     // not a REG_DWORD of 4 bytes
  OutOfRange,    // a price above kMaxCents, an increment outside 1..3600, a mask with bits above 23
  Inconsistent,  // the reduced price dearer than the hour's
  Free,          // every price 0: a tariff that charges nothing shows nothing
  Incomplete,    // a save was cut short and could not put the old values back
};

// Every value must be there and right, or the whole reads as no tariff:
// a tariff with a part missing would give a cost that is plainly wrong.
// `fault`, when given, says which rule refused it and `value` which value.
std::optional<TTariff> ReadTariff(TTariffFault* fault = nullptr, std::string* value = nullptr);
// Writes every value, or none: where one cannot be written the old values
// are put back and it raises ERegistryException. Where even that fails, a
// value left beside them ("TarifaIncompleta") makes them read as no tariff
// until the next save.
void WriteTariff(const TTariff& tariff);

// The price of one session in one cycle. The session's whole duration is
// rounded up to the increment, as the provider's meter runs on to the end
// of the started block; that remainder is priced at the clock time it
// covers, after the session's end, in the cycle the session ends in (past
// that cycle's end too). The billed span is split on the hour where the
// cheap period begins or ends, at the allowance and at the cycle's bounds;
// only the part within the cycle is priced here (the other cycle prices the
// rest). The sum of the parts' exact amounts is rounded half up
// to the cent once, for the session's part in the cycle; the connection's
// charge is added in the cycle the session began in.
struct TSessionPrice {
  std::int64_t Cents = 0;
  std::int64_t Seconds = 0;  // billed within the cycle, counted towards the allowance
  // The unrounded amounts in cents times seconds per hour: the line's hours
  // and those beyond the allowance; the forecast scales them.
  std::int64_t LineUnits = 0;
  std::int64_t ExcessUnits = 0;
  bool Connection = false;  // the session began in the cycle
};
// `usedSeconds`: billed in the cycle before this session; `allowanceHours`
// 0 is no allowance, so no hour is beyond it.
TSessionPrice PriceSession(const TTariff& tariff, const TCycle& cycle, int allowanceHours,
                           std::int64_t usedSeconds, TDateTime start, TDateTime end);

// A cycle's cost: the plan's price plus its sessions', given in the order
// they began.
class TCycleCost {
 public:
  TCycleCost(const TTariff& tariff, const TCycle& cycle, int allowanceHours);
  // The session's cost in this cycle.
  std::int64_t Add(TDateTime start, TDateTime end);
  std::int64_t Cents() const { return tariff_.PlanCents + sessionCents_; }
  std::int64_t Seconds() const { return seconds_; }

  const TTariff& Tariff() const { return tariff_; }
  const TCycle& Cycle() const { return cycle_; }
  int AllowanceHours() const { return allowanceHours_; }
  std::int64_t LineUnits() const { return lineUnits_; }
  std::int64_t Connections() const { return connections_; }

 private:
  TTariff tariff_;
  TCycle cycle_;
  int allowanceHours_;
  std::int64_t sessionCents_ = 0;
  std::int64_t seconds_ = 0;
  std::int64_t lineUnits_ = 0;
  std::int64_t connections_ = 0;
};

// The costs of the cycles a reading's sessions fall in, each session priced
// as the reading hands it on: whole, once, in every cycle it touches; so the
// costs of many cycles come from the reading that gives their other figures.
class TCycleCosts final : public TSessionSink {
 public:
  // Only the sessions of connection `counted` where it is not empty.
  TCycleCosts(const TTariff& tariff, int startDay, int allowanceHours, const std::string& counted = {});
  void Counted(const TLogSession& s) override;
  // Priced by the times alone.
  bool TakesWrittenText() const override { return false; }
  // The cycle's cost; the plan's price alone where no session fell in it.
  TCycleCost Of(const TCycle& cycle) const;

 private:
  TTariff tariff_;
  int startDay_;
  int allowanceHours_;
  std::string counted_;
  std::map<TDateTime, TCycleCost> costs_;  // by the cycle's start
};

// Reads the logs the cost's cycle spans and adds each closed session to
// it, whole, once (one across the turn of the month too); returns the
// minutes within the cycle as CycleMinutes counts them. A missing log adds
// nothing; raises EInOutError when a log is there but cannot be read.
// Only the sessions of connection `counted` where it is not empty.
double ReadCycleCost(TCycleCost& cost, const std::string& counted = {});

// The cycle's end at the pace so far: the use per elapsed day times the
// cycle's days. Less than one whole day elapsed, or no use yet, is too
// little to go on: no forecast. After the cycle's end the forecast is what
// was used.
struct TForecast {
  double Minutes = 0;
  // With a tariff: the plan's price, the line's hours and connections at
  // the same pace, and the excess of the forecast's billed hours over the
  // allowance; rounded half up to the cent.
  std::optional<std::int64_t> Cents;
};
std::optional<TForecast> ForecastCycle(const TCycle& cycle, TDateTime now, double usedMinutes,
                                       const TCycleCost* cost = nullptr);

// The forecast's warning is due: an allowance is set, the forecast passes
// it and the use has not yet reached the warning's share (that warning says
// more). Once per cycle is the caller's to remember.
bool ForecastPassesAllowance(const std::optional<TForecast>& forecast, const TLimitSettings& limit,
                             double usedMinutes);

// "Previs\xE3o para o fim do ciclo: 52 h, R$ 74,90": whole hours, rounded;
// the cost where there is one.
std::string ForecastText(const TForecast& forecast);

// "R$ 74,90" as the user's currency settings write it; the plain decimal
// text when the system gives none.
std::string MoneyText(std::int64_t cents);
// "74,90": the regional decimal mark, no symbol and no grouping, so that a
// spreadsheet adds it up.
std::string CentsText(std::int64_t cents);

// Money as the user types it, in the shape MoneyText writes: the currency's
// symbol optional, its decimal mark with up to two digits (more where the
// settings write more, the rest 0), its grouping
// only in threes; blank is 0. False for anything else or above kMaxCents.
bool ReadMoney(const std::string& text, std::uint32_t& cents);
// Money as a field shows it to be typed back: as MoneyText writes it where
// that reads back as the same cents, else with two decimals (settings of
// fewer would round the cents away).
std::string MoneyTyped(std::uint32_t cents);

// A day's cheap hours as spans of whole hours: "00-06,22-24"; "" for none.
std::string HoursText(std::uint32_t mask);
// The same typed: spans "from-to" (0 <= from < to <= 24, ":00" allowed),
// apart by commas or semicolons, overlapping or not; blank is none.
bool ReadHours(const std::string& text, std::uint32_t& mask);
