// What the reader takes from a session line: its kind, its stamp's text and
// its connections' names, each told with as little work as the line's shape
// allows. For the month-log reader only.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "log/ConnectionNames.h"
#include "log/LogFormat.h"
#include "log/MonthLog.h"
#include "log/Stamps.h"

namespace sessionlines {

// A line of the shape the program writes (the stamp unchecked), or None:
// told without a search.
LINKHORA_HOT TSessionLineKind WrittenKind(std::string_view line) {
  const char* stampEnd = line.data() + kStampSize;
  if (line.size() == kConnectLineSize && SameBytes<sizeof kConnectSuffix - 1>(stampEnd, kConnectSuffix))
    return TSessionLineKind::Connect;
  if (line.size() == kDisconnectLineSize && SameBytes<sizeof kDisconnectSuffix - 1>(stampEnd, kDisconnectSuffix))
    return TSessionLineKind::Disconnect;
  return TSessionLineKind::None;
}

// Any other line, by the words it holds.
inline TSessionLineKind SearchedKind(std::string_view line) {
  if (line.find(kDisconnectWord) != std::string_view::npos) return TSessionLineKind::Disconnect;
  if (line.find(kConnectWord) != std::string_view::npos) return TSessionLineKind::Connect;
  return TSessionLineKind::None;
}

// The names a session line carries: none for a line of the old length,
// told without a search.
LINKHORA_HOT void SetNames(TNames& names, std::string_view line, std::size_t plainSize) {
  if (line.size() > plainSize)
    names = NamesOfLine(line);
  else
    names.clear();
}

// The connect line's names, then the disconnect line's new ones. Lines of
// the old length, nearly every pair, cost no call and no copy.
LINKHORA_HOT void JoinNames(TNames& names, const TNames& opening, std::string_view closing) {
  if (opening.empty() && closing.size() <= kDisconnectLineSize) {
    if (!names.empty()) names.clear();
    return;
  }
  names = opening;
  if (closing.size() <= kDisconnectLineSize) return;
  for (std::string& name : NamesOfLine(closing))
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

LINKHORA_HOT TSessionLineKind Classify(std::string_view line) {
  const TSessionLineKind kind = WrittenKind(line);
  return kind != TSessionLineKind::None ? kind : SearchedKind(line);
}

// The first 19 characters of a line, a whole stamp in one fixed-size copy.
LINKHORA_HOT void SetStamp(TStamp& stamp, std::string_view line) {
  if (line.size() >= kStampSize) {
    std::memcpy(stamp.text.data(), line.data(), kStampSize);
    stamp.text[kStampSize] = '\0';
    stamp.size = kStampSize;
    return;
  }
  stamp.text.fill('\0');
  stamp.size = line.size();
  std::memcpy(stamp.text.data(), line.data(), stamp.size);
}

}  // namespace sessionlines
