// The marker "Linkhora Conectado.tvx": it stands for an open session, and
// for what the log is still owed, across a crash. One parse and one write,
// here, for every line of it:
//
//   heartbeat   "stamp - key"   the last poll that saw the connection
//   connect     "stamp - key"   the session's connect line (a marker of one
//                               line, from an older version, has none)
//   then what is owed, each line one of:
//   log line    "stamp - Conectado" or "stamp - Desconectado", as it will
//               be written, to its own stamp's month log
//   close       an earlier marker's session a start could not close yet:
//               that marker's heartbeat line, and after a blank its connect
//               line where it had one
//   names       "Conex\xF5es: " and a session's connect line as above, then
//               the names on its connect line and, after " +", those that
//               joined later (ConnectionNames.h): the names of the marker's
//               own session or of a close's; older versions pass it over
#pragma once

#include <string>
#include <vector>

#include "log/ConnectionNames.h"
#include "vcl/SysUtils.h"

extern const char* const kMarkerFileName;
// The marker a run writes while the marker is held by another program, unread.
extern const char* const kSpareMarkerFileName;

// "stamp - key": 19 characters of time stamp, " - " and a month key.
struct TMarkerLine {
  std::string Text;   // the line as read or written; empty for none
  std::string Stamp;  // the first 19 characters, as they stand
  std::string Key;    // the six after " - ", as many as there are
  // The shape the heartbeat writes: a stamp that reads and its own month's key.
  bool Valid = false;
  static TMarkerLine Read(const std::string& text);
  // The line of the moment `when`, as the heartbeat writes it.
  static TMarkerLine At(TDateTime when);
};

// A line the marker carries after its first two.
struct TMarkerItem {
  enum class TKind { LogLine, Close };
  TKind Kind = TKind::LogLine;
  // A log line: the line, and the month log its stamp names.
  std::string Line;
  std::string FileName;
  // A close: the earlier marker's first line, and its second (none when
  // it had none that reads).
  TMarkerLine Beat;
  TMarkerLine Start;
  // A close: its session's connections, on a names line of their own.
  TConnectionNames Names;

  // As the marker carries it.
  std::string Text() const;
  // False for anything that is no item of ours, which is passed over.
  static bool Read(const std::string& text, TMarkerItem& item);
};

struct TMarker {
  TMarkerLine Beat;   // the heartbeat line, or the connect line in its place
  TMarkerLine Start;  // the connect line; none when it does not read
  TConnectionNames Names;  // the session's connections, where Start reads
  std::vector<TMarkerItem> Items;

  // The lines as read from the file. False for a marker that names no
  // session at all (no month in either of its first two lines).
  static bool Parse(std::vector<std::string> lines, TMarker& marker);
  // The same from the file's text: a line ends at CR LF, a lone LF or a
  // lone CR.
  static bool Parse(const std::string& text, TMarker& marker);
  std::vector<std::string> Lines() const;
};
