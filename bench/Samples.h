// What the benchmarks read: a month log of the program's own lines, and a
// tariff with every part at work.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/LogFormat.h"
#include "log/Tariff.h"

namespace bench {

// Sessions of the month, two lines each, over its days and hours: many
// cross the hour and the cheap period's bounds.
inline std::string MonthText(int year, int month, int lines) {
  std::string log;
  log.reserve(static_cast<std::size_t>(lines) * 34);
  char line[64];
  for (int i = 0; i < lines / 2; ++i) {
    const int day = 1 + i % 28, hour = (i / 28) % 23, minute = i % 60;
    std::snprintf(line, sizeof line, "%02d/%02d/%04d %02d:%02d:00 - Conectado\r\n", day, month, year, hour, minute);
    log += line;
    std::snprintf(line, sizeof line, "%02d/%02d/%04d %02d:%02d:30 - Desconectado\r\n", day, month, year, hour + 1,
                  minute);
    log += line;
  }
  return log;
}

inline void WriteFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The month's log in the current directory.
inline void WriteMonth(TMonth m, int lines) { WriteFile(MonthLogName(m), MonthText(m.Year, m.Month, lines)); }

// The plan and its excess, the line's hour with a cheap period, a charge
// per call, started minutes.
inline TTariff EveryPartTariff() {
  TTariff t;
  t.PlanCents = 2990;
  t.ExcessHourCents = 250;
  t.HourCents = 300;
  t.ReducedHourCents = 120;
  t.ConnectionCents = 10;
  t.IncrementSeconds = 60;
  t.ReducedHours = {kAllHours,       HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6),
                    HoursMask(0, 6), HoursMask(0, 6), HoursMask(0, 6) | HoursMask(14, 24)};
  return t;
}

}  // namespace bench
