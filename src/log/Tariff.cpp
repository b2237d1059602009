#include "log/Tariff.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "log/LimitStop.h"
#include "log/MonthLog.h"
#include "vcl/Registry.h"

namespace {
const char* const kPlanValue = "PrecoPlano";
const char* const kExcessValue = "PrecoHoraExcedente";
const char* const kHourValue = "PrecoHora";
const char* const kReducedValue = "PrecoHoraReduzida";
const char* const kConnectionValue = "TaxaConexao";
const char* const kIncrementValue = "Incremento";
// Set while a save writes the values: they are a mix of old and new.
const char* const kIncompleteValue = "TarifaIncompleta";
// Sunday first, as the mask's days.
const char* const kReducedHoursValues[7] = {
    "PeriodoReduzidoDom", "PeriodoReduzidoSeg", "PeriodoReduzidoTer", "PeriodoReduzidoQua",
    "PeriodoReduzidoQui", "PeriodoReduzidoSex", "PeriodoReduzidoSab",
};

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The logs' stamps are whole seconds; rounding takes back the double's error.
std::int64_t SecondsOf(TDateTime t) { return std::llround(t * kSecondsPerDay); }

// Day 0 (30 December 1899) was a Saturday; 0 is Sunday.
bool Cheap(const TTariff& tariff, std::int64_t second) {
  const std::int64_t day = FloorDiv(second, kSecondsPerDay);
  const int weekday = static_cast<int>((day % 7 + 7 + 6) % 7);
  const int hour = static_cast<int>((second - day * kSecondsPerDay) / kSecondsPerHour);
  return (tariff.ReducedHours[weekday] >> hour & 1u) != 0;
}

// Rounded half up; amounts are never below zero.
std::int64_t CentsOfUnits(std::int64_t units) { return (units + kSecondsPerHour / 2) / kSecondsPerHour; }
}  // namespace

std::optional<TTariff> ReadTariff(TTariffFault* fault, std::string* value) {
  TTariffFault dummyFault;
  std::string dummyValue;
  if (fault == nullptr) fault = &dummyFault;
  if (value == nullptr) value = &dummyValue;
  *fault = TTariffFault::NoTariff;
  value->clear();

  TRegistry registry(winapi::kKeyQueryValue);
  registry.RootKey = winapi::kHkeyCurrentUser;
  if (!registry.OpenKey(kSettingsKey, false)) return std::nullopt;

  TTariff tariff;
  struct Field {
    const char* name;
    std::uint32_t* target;
    std::uint32_t low, high;
  };
  std::vector<Field> fields = {
      {kPlanValue, &tariff.PlanCents, 0, kMaxCents},
      {kExcessValue, &tariff.ExcessHourCents, 0, kMaxCents},
      {kHourValue, &tariff.HourCents, 0, kMaxCents},
      {kReducedValue, &tariff.ReducedHourCents, 0, kMaxCents},
      {kConnectionValue, &tariff.ConnectionCents, 0, kMaxCents},
      {kIncrementValue, &tariff.IncrementSeconds, 1, kMaxIncrementSeconds},
  };
  for (int day = 0; day < 7; ++day) fields.push_back({kReducedHoursValues[day], &tariff.ReducedHours[day], 0, kAllHours});

  bool any = false;
  for (const Field& f : fields) any = any || registry.ValueExists(f.name);
  if (!any) return std::nullopt;
  if (registry.ValueExists(kIncompleteValue)) {
    *fault = TTariffFault::Incomplete;
    *value = kIncompleteValue;
    return std::nullopt;
  }

  for (const Field& f : fields) {
    *value = f.name;
    if (!registry.ValueExists(f.name)) {
      *fault = TTariffFault::Missing;
      return std::nullopt;
    }
    std::uint32_t v = 0;
    if (!registry.ReadDword(f.name, v)) {
      *fault = TTariffFault::WrongType;
      return std::nullopt;
    }
    if (v < f.low || v > f.high) {
      *fault = TTariffFault::OutOfRange;
      return std::nullopt;
    }
    *f.target = v;
  }
  if (tariff.ReducedHourCents > tariff.HourCents) {
    *fault = TTariffFault::Inconsistent;
    *value = kReducedValue;
    return std::nullopt;
  }
  // The reduced price alone, or hours of the period with it at 0, may be
  // free nights: only a tariff where nothing at all costs is no tariff.
  if (tariff.PlanCents == 0 && tariff.ExcessHourCents == 0 && tariff.HourCents == 0 && tariff.ConnectionCents == 0) {
    *fault = TTariffFault::Free;
    value->clear();
    return std::nullopt;
  }
  *fault = TTariffFault::None;
  value->clear();
  return tariff;
}

void WriteTariff(const TTariff& tariff) {
  TRegistry registry;
  registry.RootKey = winapi::kHkeyCurrentUser;
  if (!registry.OpenKey(kSettingsKey, true)) throw ERegistryException("Failed to set data for '" + std::string(kPlanValue) + "'");
  std::vector<std::pair<const char*, std::uint32_t>> values = {
      {kPlanValue, tariff.PlanCents},        {kExcessValue, tariff.ExcessHourCents},
      {kHourValue, tariff.HourCents},        {kReducedValue, tariff.ReducedHourCents},
      {kConnectionValue, tariff.ConnectionCents}, {kIncrementValue, tariff.IncrementSeconds},
  };
  for (int day = 0; day < 7; ++day) values.emplace_back(kReducedHoursValues[day], tariff.ReducedHours[day]);
  // The old values, to put back where a write fails halfway.
  std::vector<std::optional<std::uint32_t>> old;
  for (const auto& [name, v] : values) {
    std::uint32_t was = 0;
    old.push_back(registry.ReadDword(name, was) ? std::optional<std::uint32_t>(was) : std::nullopt);
  }
  // There while the values are a mix of old and new, so that a save cut
  // short (a failure, the power gone) reads as no tariff, never as a wrong one.
  registry.WriteDword(kIncompleteValue, 1);
  std::size_t written = 0;
  try {
    for (; written < values.size(); ++written) registry.WriteDword(values[written].first, values[written].second);
  } catch (const ERegistryException&) {
    bool restored = true;
    for (std::size_t i = 0; i < written; ++i) {
      try {
        if (old[i])
          registry.WriteDword(values[i].first, *old[i]);
        else
          restored = registry.DeleteValue(values[i].first) && restored;
      } catch (const ERegistryException&) {
        restored = false;
      }
    }
    if (restored) registry.DeleteValue(kIncompleteValue);
    throw;
  }
  if (!registry.DeleteValue(kIncompleteValue))
    throw ERegistryException("Failed to delete data for '" + std::string(kIncompleteValue) + "'");
}

TSessionPrice PriceSession(const TTariff& tariff, const TCycle& cycle, int allowanceHours, std::int64_t usedSeconds,
                           TDateTime start, TDateTime end) {
  TSessionPrice price;
  const std::int64_t s = SecondsOf(start);
  const std::int64_t length = std::max<std::int64_t>(0, SecondsOf(end) - s);
  const std::int64_t increment = std::max<std::uint32_t>(1, tariff.IncrementSeconds);
  const std::int64_t billedEnd = s + (length + increment - 1) / increment * increment;
  const std::int64_t cycleStart = SecondsOf(cycle.Start), cycleEnd = SecondsOf(cycle.End);
  const std::int64_t allowance = std::max(0, allowanceHours) * kSecondsPerHour;

  // The rest of the started block counts in the cycle the session ends in:
  // the next cycle may read none of the logs that hold it.
  const std::int64_t realEnd = s + length;
  const std::int64_t last = realEnd <= cycleStart ? cycleStart : realEnd <= cycleEnd ? billedEnd : cycleEnd;

  std::int64_t used = usedSeconds;
  for (std::int64_t at = std::max(s, cycleStart), to = last; at < to;) {
    std::int64_t next = std::min(to, (FloorDiv(at, kSecondsPerHour) + 1) * kSecondsPerHour);
    const bool within = allowance > 0 && used < allowance;
    if (within) next = std::min(next, at + (allowance - used));
    const std::int64_t seconds = next - at;
    price.LineUnits += seconds * (Cheap(tariff, at) ? tariff.ReducedHourCents : tariff.HourCents);
    if (allowance > 0 && !within) price.ExcessUnits += seconds * tariff.ExcessHourCents;
    used += seconds;
    at = next;
  }
  price.Seconds = used - usedSeconds;
  price.Connection = s >= cycleStart && s < cycleEnd;
  price.Cents = CentsOfUnits(price.LineUnits + price.ExcessUnits) + (price.Connection ? tariff.ConnectionCents : 0);
  return price;
}

TCycleCost::TCycleCost(const TTariff& tariff, const TCycle& cycle, int allowanceHours)
    : tariff_(tariff), cycle_(cycle), allowanceHours_(allowanceHours) {}

std::int64_t TCycleCost::Add(TDateTime start, TDateTime end) {
  const TSessionPrice price = PriceSession(tariff_, cycle_, allowanceHours_, seconds_, start, end);
  sessionCents_ += price.Cents;
  seconds_ += price.Seconds;
  lineUnits_ += price.LineUnits;
  if (price.Connection) ++connections_;
  return price.Cents;
}

TCycleCosts::TCycleCosts(const TTariff& tariff, int startDay, int allowanceHours, const std::string& counted)
    : tariff_(tariff), startDay_(startDay), allowanceHours_(allowanceHours), counted_(counted) {}

void TCycleCosts::Counted(const TLogSession& s) {
  if (s.SecondPart) return;  // priced whole where its first part was handed on
  if (!SessionCounts(counted_, s.Names)) return;  // a connection not counted costs nothing
  const TDateTime start = s.WholeStart(), end = s.WholeEnd();
  // The increment's remainder runs on after the end, maybe into the next cycle.
  const TDateTime billedEnd = end + double(std::max<std::uint32_t>(1, tariff_.IncrementSeconds)) / kSecondsPerDay;
  for (TCycle cycle = CycleOf(start, startDay_); cycle.Start < billedEnd; cycle = NextCycle(cycle))
    costs_.try_emplace(cycle.Start, tariff_, cycle, allowanceHours_).first->second.Add(start, end);
}

TCycleCost TCycleCosts::Of(const TCycle& cycle) const {
  const auto it = costs_.find(cycle.Start);
  return it != costs_.end() ? it->second : TCycleCost(tariff_, cycle, allowanceHours_);
}

namespace {
class TCostSink final : public TSessionSink {
 public:
  TCostSink(TCycleCost& cost, const std::string& counted) : cost_(cost), counted_(counted) {}
  void Counted(const TLogSession& s) override {
    // A connection not counted costs nothing.
    if (!SessionCounts(counted_, s.Names)) return;
    minutes += MinutesWithin(cost_.Cycle(), s.Start, s.End);
    // Priced whole where its first part is handed on.
    if (!s.SecondPart) cost_.Add(s.WholeStart(), s.WholeEnd());
  }
  double minutes = 0;

 private:
  TCycleCost& cost_;
  std::string counted_;
};
}  // namespace

double ReadCycleCost(TCycleCost& cost, const std::string& counted) {
  TCostSink sink(cost, counted);
  TLogReading reading(TReadMode::Lenient, sink);
  for (TMonth m = FirstMonthOf(cost.Cycle());; m = NextMonth(m)) {
    if (FileExists(MonthLogName(m))) reading.Read(m);
    if (m == LastMonthOf(cost.Cycle())) break;
  }
  reading.Finish();
  return sink.minutes;
}

std::optional<TForecast> ForecastCycle(const TCycle& cycle, TDateTime now, double usedMinutes, const TCycleCost* cost) {
  const double days = cycle.End - cycle.Start;
  const double elapsed = std::min(now - cycle.Start, days);
  if (elapsed < 1 || usedMinutes <= 0) return std::nullopt;
  const double pace = days / elapsed;
  TForecast forecast;
  forecast.Minutes = usedMinutes * pace;
  if (cost != nullptr) {
    const TTariff& tariff = cost->Tariff();
    const double allowance = std::max(0, cost->AllowanceHours()) * double(kSecondsPerHour);
    const double seconds = cost->Seconds() * pace;
    const double excess = allowance > 0 ? std::max(0.0, seconds - allowance) * tariff.ExcessHourCents : 0;
    const double cents = (cost->LineUnits() * pace + excess) / kSecondsPerHour +
                         double(cost->Connections()) * pace * tariff.ConnectionCents;
    forecast.Cents = tariff.PlanCents + std::llround(cents);
  }
  return forecast;
}

bool ForecastPassesAllowance(const std::optional<TForecast>& forecast, const TLimitSettings& limit,
                             double usedMinutes) {
  if (!forecast || limit.Hours <= 0) return false;
  const double allowance = limit.Hours * 60.0;
  return forecast->Minutes > allowance && usedMinutes < allowance * limit.WarnPercent / 100;
}

namespace {
// "-1234.56": the shape GetCurrencyFormatA reads.
std::string PlainNumber(std::int64_t cents, char mark) {
  const bool negative = cents < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu%c%02u", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
                mark, static_cast<unsigned>(magnitude % 100));
  return text;
}
}  // namespace

std::string ForecastText(const TForecast& forecast) {
  std::string text = "Previs\xE3o para o fim do ciclo: " + std::to_string(std::llround(forecast.Minutes / 60)) + " h";
  if (forecast.Cents) text += ", " + MoneyText(*forecast.Cents);
  return text;
}

std::string MoneyText(std::int64_t cents) {
  char buffer[64];
  const std::uint32_t n = winapi::System().GetCurrencyFormatA(PlainNumber(cents, '.').c_str(), buffer, sizeof buffer);
  if (n == 0) return CentsText(cents);
  return std::string(buffer, std::strlen(buffer));
}

std::string CentsText(std::int64_t cents) {
  const char mark = FormatSettings.DecimalSeparator != '\0' ? FormatSettings.DecimalSeparator : '.';
  return PlainNumber(cents, mark);
}

namespace {
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\xA0");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\xA0") - first + 1);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// What MoneyText writes around the digits, learnt from a sample of it, so
// that what the box shows reads back whatever the settings are.
struct TMoneyShape {
  std::string prefix, suffix, grouping, mark;
  std::size_t decimals = 2;  // the settings' own, after the mark
};
TMoneyShape MoneyShape() {
  const std::string sample = MoneyText(123456789);
  TMoneyShape shape;
  const std::size_t first = sample.find_first_of("0123456789");
  const std::size_t last = sample.find_last_of("0123456789");
  if (first == std::string::npos) return {"", "", "", std::string(1, FormatSettings.DecimalSeparator), 2};
  shape.prefix = Trim(sample.substr(0, first));
  shape.suffix = Trim(sample.substr(last + 1));
  // "1.234.567,89": the run after the 1 groups, the one after 1234567 is the mark.
  const std::string middle = sample.substr(first, last - first + 1);
  int digits = 0;
  for (std::size_t at = 0; at < middle.size();) {
    if (std::isdigit(static_cast<unsigned char>(middle[at]))) {
      ++digits;
      ++at;
      continue;
    }
    const std::size_t end = middle.find_first_of("0123456789", at);
    const std::string run = middle.substr(at, end - at);
    if (digits == 7)
      shape.mark = run;
    else if (shape.grouping.empty())
      shape.grouping = run;
    at = end;
  }
  // Settings of no decimals write no mark: the numbers' own stands in.
  shape.decimals = digits > 7 ? static_cast<std::size_t>(digits - 7) : 0;
  if (shape.mark.empty()) shape.mark = std::string(1, FormatSettings.DecimalSeparator != '\0' ? FormatSettings.DecimalSeparator : '.');
  return shape;
}

bool StripPrefix(std::string& text, const std::string& part) {
  if (part.empty() || text.compare(0, part.size(), part) != 0) return false;
  text = Trim(text.substr(part.size()));
  return true;
}

bool StripSuffix(std::string& text, const std::string& part) {
  if (part.empty() || text.size() < part.size() || text.compare(text.size() - part.size(), part.size(), part) != 0)
    return false;
  text = Trim(text.substr(0, text.size() - part.size()));
  return true;
}
}  // namespace

bool ReadMoney(const std::string& typed, std::uint32_t& cents) {
  std::string text = Trim(typed);
  if (text.empty()) {
    cents = 0;
    return true;
  }
  const TMoneyShape shape = MoneyShape();
  StripPrefix(text, shape.prefix);
  StripSuffix(text, shape.suffix);
  std::string whole = text, fraction;
  if (const std::size_t at = text.rfind(shape.mark); !shape.mark.empty() && at != std::string::npos) {
    whole = text.substr(0, at);
    fraction = text.substr(at + shape.mark.size());
    // Settings of three decimals write a third digit, always 0 here.
    if (!AllDigits(fraction) || fraction.size() > std::max<std::size_t>(2, shape.decimals) ||
        fraction.find_first_not_of('0', 2) != std::string::npos)
      return false;
  }
  // Groups of three after the first, or no grouping at all.
  std::string digits;
  if (!shape.grouping.empty() && whole.find(shape.grouping) != std::string::npos) {
    std::size_t at = 0;
    for (bool firstGroup = true;; firstGroup = false) {
      const std::size_t end = whole.find(shape.grouping, at);
      const std::string group = whole.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!AllDigits(group) || (firstGroup ? group.size() > 3 : group.size() != 3)) return false;
      digits += group;
      if (end == std::string::npos) break;
      at = end + shape.grouping.size();
    }
  } else {
    if (!whole.empty() && !AllDigits(whole)) return false;
    if (whole.empty() && fraction.empty()) return false;
    digits = whole;
  }
  if (digits.size() > 7) return false;
  fraction.resize(2, '0');
  const std::uint64_t value = (digits.empty() ? 0 : std::stoull(digits)) * 100 + std::stoull(fraction);
  if (value > kMaxCents) return false;
  cents = static_cast<std::uint32_t>(value);
  return true;
}

std::string MoneyTyped(std::uint32_t cents) {
  const std::string shown = MoneyText(cents);
  std::uint32_t read = 0;
  if (ReadMoney(shown, read) && read == cents) return shown;
  // Fewer decimals than two round the cents away: the amount with its two.
  const TMoneyShape shape = MoneyShape();
  const std::string whole = std::to_string(cents / 100);
  std::string amount;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i != 0 && (whole.size() - i) % 3 == 0) amount += shape.grouping;
    amount += whole[i];
  }
  amount += shape.mark + std::to_string(100 + cents % 100).substr(1);
  if (!shape.prefix.empty()) amount = shape.prefix + " " + amount;
  if (!shape.suffix.empty()) amount += " " + shape.suffix;
  return amount;
}

std::string HoursText(std::uint32_t mask) {
  std::string text;
  for (int h = 0; h < 24;) {
    if ((mask >> h & 1u) == 0) {
      ++h;
      continue;
    }
    int to = h;
    while (to < 24 && (mask >> to & 1u) != 0) ++to;
    char span[32];
    std::snprintf(span, sizeof span, "%s%02d-%02d", text.empty() ? "" : ",", h, to);
    text += span;
    h = to;
  }
  return text;
}

namespace {
// "6", "06" or "06:00".
bool ReadHour(std::string text, int& hour) {
  text = Trim(text);
  if (text.size() > 3 && text.compare(text.size() - 3, 3, ":00") == 0) text.resize(text.size() - 3);
  if (!AllDigits(text) || text.size() > 2) return false;
  hour = std::stoi(text);
  return hour <= 24;
}
}  // namespace

bool ReadHours(const std::string& typed, std::uint32_t& mask) {
  std::uint32_t read = 0;
  const std::string text = Trim(typed);
  for (std::size_t at = 0; !text.empty() && at <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(",;", at), text.size());
    const std::string span = text.substr(at, end - at);
    const std::size_t dash = span.find('-');
    int from = 0, to = 0;
    if (dash == std::string::npos || !ReadHour(span.substr(0, dash), from) || !ReadHour(span.substr(dash + 1), to) ||
        from >= to)
      return false;
    read |= HoursMask(from, to);
    at = end + 1;
  }
  mask = read;
  return true;
}
