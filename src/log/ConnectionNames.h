// The names of the connections that carried a session (the phone-book
// entries RAS lists), as a log line carries them after its own text:
//
//   05/01/2004 21:07:33 - Conectado "Provedor A"
//   05/01/2004 22:41:18 - Desconectado "VPN"
//
// A connect line names the connections listed at its poll; a disconnect
// line those that joined the session later (nearly always none, and the
// line is as it always was). Every reader of a log tells a line by its
// words, so a name is written such that it can never hold one: each name
// in double quotes, and '%' followed by two small hex digits in place of a
// '%', a '"', a control character (CR and LF among them) and the first
// letter of "Conectado" or "Desconectado" wherever the name holds them.
// 8-bit letters stay as they are, for Notepad.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A session keeps this many names at most: RAS lists a handful of
// connections at the very most, and a line stays a few kilobytes.
inline constexpr std::size_t kMaxSessionNames = 8;
// RAS names a connection in up to 256 characters.
inline constexpr std::size_t kMaxConnectionName = 256;
// The longest line a session writes: a stamp, " - Desconectado" and every
// name escaped whole.
inline constexpr std::size_t kMaxSessionLineSize = 19 + 15 + kMaxSessionNames * (3 * kMaxConnectionName + 3);

using TNames = std::vector<std::string>;

struct TConnectionNames {
  TNames OnConnect;  // on the connect line
  TNames Later;      // joined after it: on the disconnect line
  bool Empty() const { return OnConnect.empty() && Later.empty(); }
  bool Has(std::string_view name) const;
  // Adds a name not known yet, to Later (to OnConnect before the connect
  // line is made); false where it is known, empty or one too many.
  bool Add(std::string_view name, bool onConnect);
  // Every name, the connect line's first.
  TNames All() const;
  bool operator==(const TConnectionNames&) const = default;
};

std::string EscapeName(std::string_view name);
// " \"A\" \"B\"": what follows a line's own text; empty for no names.
std::string NamesText(const TNames& names);
// The names `text` holds, where it is exactly what NamesText writes (an
// empty text holds none); false for anything else.
bool ReadNamesText(std::string_view text, TNames& names);
// The names a connect or disconnect line carries after its text; none for
// a line of any other shape, and for the lines of older versions.
TNames NamesOfLine(std::string_view line);
// A line as the program writes it.
std::string ConnectLine(std::string_view stamp, const TNames& names);
std::string DisconnectLine(std::string_view stamp, const TNames& names);
