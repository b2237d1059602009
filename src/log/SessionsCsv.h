// The sessions of a month, a billing cycle or every month log as a CSV
// file: one row per session with its start and end as its log has them and
// its minutes, the user's list separator between the fields and decimal mark
// in the minutes, so a spreadsheet of the same settings opens it in columns.
#pragma once

#include <string>
#include <vector>

#include "log/Cycle.h"
#include "log/MonthLog.h"
#include "log/Tariff.h"
#include "log/LogFormat.h"
#include "vcl/SysUtils.h"

// What an export covers: the span [Start, End) and the month logs it reads,
// oldest first.
struct TExportPeriod {
  TDateTime Start = 0;
  TDateTime End = 0;
  std::vector<TMonth> Months;
};
TExportPeriod MonthPeriod(TMonth month);
TExportPeriod CyclePeriod(const TCycle& cycle);
// Every session of the month logs named, whatever its date.
TExportPeriod WholePeriod(std::vector<TMonth> months);

// A session lies in [start, end) when any part of it does; one of no length
// (or closed before it opened: the clock set back) when it opens there.
bool InPeriod(TDateTime sessionStart, TDateTime sessionEnd, TDateTime start, TDateTime end);

// One row, CR LF included; a field holding the separator, a quote or a line
// break is quoted; one a spreadsheet would take for a formula (a leading
// "=", "+", "-", "@", tab or CR) is quoted and led by an apostrophe.
std::string CsvRow(const std::vector<std::string>& fields);
// Minutes with two decimals and the regional decimal mark: "90,50".
std::string CsvMinutes(double minutes);

// Writes the file: a header, then each session of the period in the logs'
// order, a session across the turn of the month once, with the stamps of
// both logs; the minutes are those within the period; a session with no
// disconnect line has an empty end and no minutes. The text goes to
// ReplacementOf(fileName) in blocks and replaces the file once it is whole.
// Returns the sessions written. Raises EInOutError naming the log that
// could not be read, or `fileName` when it could not be written: either way
// a file already there stays as it was.
//
// With a tariff, a last column "Custo": the session's price in the cycles
// of `limit` it falls in within the period (each cycle's allowance used in
// the logs' order), as CentsText writes it; empty where the end is.
int ExportSessions(const TExportPeriod& period, const std::string& fileName);
int ExportSessions(const TExportPeriod& period, const std::string& fileName, const std::optional<TTariff>& tariff,
                   const TLimitSettings& limit);
