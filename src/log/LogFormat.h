// What the log files look like, in one place: the month log's and the
// marker's names and patterns, the shapes and lengths of their lines, month
// keys, month order, days in a month and the byte-order mark. Every name of
// a month log and every line length is taken from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vcl/SysUtils.h"

// The reader's steps per line are inlined even where the shipped program
// is built for size: a call per step was most of the totals' time there.
#define LINKHORA_HOT [[gnu::always_inline]] inline

// ---------------------------------------------------------------- months

struct TMonth {
  int Year = 0;
  int Month = 0;  // 1..12 for a month of the calendar
  bool operator==(const TMonth&) const = default;
  // The months' order: by year, then month.
  bool operator<(const TMonth& other) const {
    return Year != other.Year ? Year < other.Year : Month < other.Month;
  }
};

TMonth MonthOf(TDateTime when);
TMonth PreviousMonth(TMonth month);
// A month past December (a key such as "200413" read as it stands) turns
// the year as December does.
TMonth NextMonth(TMonth month);
// 0 for a month outside 1..12.
int DaysIn(TMonth month);
// 00:00:00 on its 1st.
TDateTime FirstDayOf(TMonth month);

// "YYYYMM": the month key of a date, as the marker and the log names carry it.
std::string MonthKey(TDateTime when);
std::string MonthKey(TMonth month);
// Six digits, as MonthKey writes them; nothing else names a month log.
bool IsMonthKey(std::string_view key);
// The month a key names, read as it stands; false for anything but a key.
bool ReadMonthKey(std::string_view key, TMonth& month);
// "MM/AAAA", as the history shows a month.
std::string MonthCaption(TMonth month);

// ---------------------------------------------------------------- file names

// "Linkhora YYYYMM.tvx".
std::string MonthLogName(TMonth month);
std::string MonthLogName(TDateTime when);
// The month a month log's name stands for; false for any other name.
bool MonthOfLogName(const std::string& name, TMonth& month);
// Every month log, as FindFirstFile takes a pattern.
inline constexpr const char* kMonthLogPattern = "Linkhora ??????.tvx";
// A month log's replacement while it is written (ReplacementOf).
inline constexpr const char* kMonthLogReplacementPattern = "Linkhora ??????.tvx.tmp";
// The marker of a running session.
inline constexpr const char* kMarkerName = "Linkhora Conectado.tvx";
// The marker a run writes while the marker is held by another program, unread.
inline constexpr const char* kSpareMarkerName = "Linkhora Conectado 2.tvx";

// ---------------------------------------------------------------- lines

// A stamp as TimeStamp writes it: "DD/MM/YYYY HH:MM:SS".
inline constexpr std::size_t kStampSize = 19;
inline constexpr char kConnectSuffix[] = " - Conectado";
inline constexpr char kDisconnectSuffix[] = " - Desconectado";
// The lines the program writes in a month log.
inline constexpr std::size_t kConnectLineSize = kStampSize + sizeof kConnectSuffix - 1;        // 31
inline constexpr std::size_t kDisconnectLineSize = kStampSize + sizeof kDisconnectSuffix - 1;  // 34
// "Conectado" with a capital C stands in connect lines only; a disconnect
// line holds it with a small c inside "Desconectado".
inline constexpr std::string_view kConnectWord = "Conectado";
inline constexpr std::string_view kDisconnectWord = "Desconectado";
// A marker line: a stamp, " - " and the month key.
inline constexpr char kMarkerKeySeparator[] = " - ";
inline constexpr std::size_t kMonthKeySize = 6;
inline constexpr std::size_t kMarkerLineSize = kStampSize + sizeof kMarkerKeySeparator - 1 + kMonthKeySize;  // 28

// The UTF-8 byte-order mark an editor may put in front of a log or the
// marker: no part of their first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline bool StartsWithByteOrderMark(std::string_view text) { return text.substr(0, 3) == kByteOrderMark; }
