/*
 * Turns connection names into the quoted tail of a log line and reads such a tail back. Writing
 * runs from ConnectLine or DisconnectLine through NamesText to EscapeName; reading runs from
 * NamesOfLine through ReadNamesText to Unescape, which calls EscapeName again to check its result.
 * The two directions must change together, or lines already on file lose their names.
 */
#include "log/ConnectionNames.h"

#include <algorithm>

#include "log/LogFormat.h"

namespace {
constexpr char kHex[] = "0123456789abcdef";

bool StartsWord(std::string_view name, std::size_t at) {
  const std::string_view rest = name.substr(at);
  return rest.substr(0, kConnectWord.size()) == kConnectWord ||
         rest.substr(0, kDisconnectWord.size()) == kDisconnectWord;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // capitals never: an escape must not spell a word's first letter
}

// The name a quoted token holds, where the token is what EscapeName writes.
bool Unescape(std::string_view token, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '%') {
      name.push_back(token[i]);
      continue;
    }
    if (i + 2 >= token.size()) return false;
    const int high = HexValue(token[i + 1]), low = HexValue(token[i + 2]);
    if (high < 0 || low < 0) return false;
    name.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Escaping the name again must give the same token, so a name has one accepted spelling: "%41"
  // decodes to "A", which EscapeName leaves plain, and is refused.
  return EscapeName(name) == token;
}
}  // namespace

bool TConnectionNames::Has(std::string_view name) const {
  return std::find(OnConnect.begin(), OnConnect.end(), name) != OnConnect.end() ||
         std::find(Later.begin(), Later.end(), name) != Later.end();
}

bool TConnectionNames::Add(std::string_view name, bool onConnect) {
  // Cut short first, so a longer name is known again at the next poll.
  name = name.substr(0, kMaxConnectionName);
  // The limit counts both lists together, and a name held by either one is not added to the other.
  if (name.empty() || Has(name) || OnConnect.size() + Later.size() >= kMaxSessionNames) return false;
  (onConnect ? OnConnect : Later).emplace_back(name);
  return true;
}

TNames TConnectionNames::All() const {
  TNames all = OnConnect;
  all.insert(all.end(), Later.begin(), Later.end());
  return all;
}

std::string EscapeName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Unsigned, because an 8-bit letter in a signed char is negative: it would pass the test below
    // 0x20 and index kHex out of range.
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '%' || c == '"' || StartsWord(name, i)) {
      text.push_back('%');
      text.push_back(kHex[c >> 4]);
      text.push_back(kHex[c & 15]);
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  return text;
}

std::string NamesText(const TNames& names) {
  std::string text;
  for (const std::string& name : names) text += " \"" + EscapeName(name) + "\"";
  return text;
}

bool ReadNamesText(std::string_view text, TNames& names) {
  names.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 2, " \"") != 0) return false;
    // The first quote met ends the name, since EscapeName leaves none inside. In " \"A\" \"B\""
    // the first name closes at 3 and the next one starts at 4.
    const std::size_t close = text.find('"', at + 2);
    if (close == std::string_view::npos) return false;
    std::string name;
    if (!Unescape(text.substr(at + 2, close - at - 2), name) || name.empty()) return false;
    names.push_back(std::move(name));
    at = close + 1;
  }
  return true;
}

TNames NamesOfLine(std::string_view line) {
  TNames names;
  for (const std::string_view suffix : {std::string_view(kConnectSuffix), std::string_view(kDisconnectSuffix)}) {
    const std::size_t end = kStampSize + suffix.size();
    // The size test comes first: it keeps substr within the line and skips a line with nothing
    // after its text.
    if (line.size() > end && line.substr(kStampSize, suffix.size()) == suffix &&
        ReadNamesText(line.substr(end), names))
      return names;
  }
  // A failed read can leave the names it met before the bad one.
  names.clear();
  return names;
}

std::string ConnectLine(std::string_view stamp, const TNames& names) {
  return std::string(stamp) + kConnectSuffix + NamesText(names);
}

std::string DisconnectLine(std::string_view stamp, const TNames& names) {
  return std::string(stamp) + kDisconnectSuffix + NamesText(names);
}
