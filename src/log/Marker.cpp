#include "log/Marker.h"

#include <algorithm>

#include "log/MonthLog.h"
#include "log/LogFormat.h"

const char* const kMarkerFileName = kMarkerName;
const char* const kSpareMarkerFileName = kSpareMarkerName;

namespace {
constexpr std::size_t kLineSize = kMarkerLineSize;
// A close's two lines side by side.
constexpr std::size_t kCloseSize = 2 * kLineSize + 1;
constexpr std::string_view kNamesTag = "Conex\xF5" "es: ";

std::string NamesLine(const TMarkerLine& start, const TConnectionNames& names) {
  std::string line = std::string(kNamesTag) + start.Text + NamesText(names.OnConnect);
  if (!names.Later.empty()) line += " +" + NamesText(names.Later);
  return line;
}

// A names line: the connect line it belongs to, and its names.
bool ReadNamesLine(const std::string& text, std::string& start, TConnectionNames& names) {
  if (text.compare(0, kNamesTag.size(), kNamesTag) != 0 || text.size() < kNamesTag.size() + kLineSize) return false;
  start = text.substr(kNamesTag.size(), kLineSize);
  if (!TMarkerLine::Read(start).Valid) return false;
  const std::string_view rest = std::string_view(text).substr(kNamesTag.size() + kLineSize);
  // " +" outside the quotes parts the later names from the connect line's.
  std::size_t plus = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < rest.size() && plus == std::string_view::npos; ++i) {
    if (rest[i] == '"') quoted = !quoted;
    if (!quoted && rest.compare(i, 2, " +") == 0) plus = i;
  }
  names = TConnectionNames{};
  if (!ReadNamesText(rest.substr(0, plus), names.OnConnect)) return false;
  return plus == std::string_view::npos || ReadNamesText(rest.substr(plus + 2), names.Later);
}
}  // namespace

TMarkerLine TMarkerLine::Read(const std::string& text) {
  TMarkerLine m;
  m.Text = text;
  m.Stamp = text.substr(0, kStampSize);
  m.Key = text.size() > kLineSize - kMonthKeySize ? text.substr(kLineSize - kMonthKeySize, kMonthKeySize) : "";
  m.Valid = text.size() == kLineSize && text.compare(kStampSize, sizeof kMarkerKeySeparator - 1, kMarkerKeySeparator) == 0 && IsMonthKey(m.Key);
  // A stamp that does not read, or a key of another month, is no line of ours.
  TDateTime when = 0;
  if (m.Valid) m.Valid = TryReadStamp(m.Stamp.data(), m.Stamp.size(), when) && MonthKey(when) == m.Key;
  return m;
}

TMarkerLine TMarkerLine::At(TDateTime when) { return Read(TimeStamp(when) + kMarkerKeySeparator + MonthKey(when)); }

std::string TMarkerItem::Text() const {
  if (Kind == TKind::LogLine) return Line;
  return Beat.Text + (Start.Text.empty() ? "" : " " + Start.Text);
}

bool TMarkerItem::Read(const std::string& text, TMarkerItem& item) {
  TDateTime when = 0;
  const bool closeShape = text.size() == kLineSize || (text.size() == kCloseSize && text[kLineSize] == ' ');
  if (closeShape && IsMonthKey(TMarkerLine::Read(text).Key)) {
    item = TMarkerItem{};
    item.Kind = TKind::Close;
    item.Beat = TMarkerLine::Read(text.substr(0, kLineSize));
    if (text.size() == kCloseSize) {
      const TMarkerLine start = TMarkerLine::Read(text.substr(kLineSize + 1));
      if (start.Valid) item.Start = start;
    }
    // A close with no time it could write is no line of ours.
    return item.Start.Valid || TryReadStamp(text.data(), kStampSize, when);
  }
  // A connect or disconnect line, with the names the program writes after it.
  auto shaped = [&](std::string_view suffix) {
    TNames names;
    return text.size() >= kStampSize + suffix.size() && text.compare(kStampSize, suffix.size(), suffix) == 0 &&
           ReadNamesText(std::string_view(text).substr(kStampSize + suffix.size()), names);
  };
  const bool line = shaped(kConnectSuffix) || shaped(kDisconnectSuffix);
  if (!line || !TryReadStamp(text.data(), kStampSize, when)) return false;
  item = TMarkerItem{};
  item.Kind = TKind::LogLine;
  item.Line = text;
  item.FileName = MonthLogName(when);
  return true;
}

bool TMarker::Parse(std::vector<std::string> lines, TMarker& marker) {
  lines.resize(std::max<std::size_t>(lines.size(), 2));
  // An editor may have put a byte-order mark in front.
  if (StartsWithByteOrderMark(lines[0])) lines[0].erase(0, kByteOrderMark.size());
  TMarkerLine beat = TMarkerLine::Read(lines[0].substr(0, kLineSize));
  const TMarkerLine start = TMarkerLine::Read(lines[1]);
  if (!IsMonthKey(beat.Key)) {
    // A marker of no month names no log, unless its second line still
    // names the session, which then closes at its connect line's time.
    if (!start.Valid) return false;
    beat = start;
  }
  marker = TMarker{};
  marker.Beat = beat;
  if (start.Valid) marker.Start = start;
  std::vector<std::pair<std::string, TConnectionNames>> named;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    TMarkerItem item;
    std::string start;
    TConnectionNames names;
    if (ReadNamesLine(lines[i], start, names))
      named.emplace_back(start, names);
    else if (TMarkerItem::Read(lines[i], item))
      marker.Items.push_back(item);
  }
  auto namesOf = [&](const TMarkerLine& start) {
    for (const auto& n : named)
      if (start.Valid && n.first == start.Text) return n.second;
    return TConnectionNames{};
  };
  marker.Names = namesOf(marker.Start);
  for (TMarkerItem& item : marker.Items)
    if (item.Kind == TMarkerItem::TKind::Close) item.Names = namesOf(item.Start);
  return true;
}

bool TMarker::Parse(const std::string& text, TMarker& marker) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return Parse(std::move(lines), marker);
}

std::vector<std::string> TMarker::Lines() const {
  std::vector<std::string> lines{Beat.Text, Start.Text};
  if (Start.Valid && !Names.Empty()) lines.push_back(NamesLine(Start, Names));
  for (const TMarkerItem& item : Items) {
    lines.push_back(item.Text());
    if (item.Kind == TMarkerItem::TKind::Close && item.Start.Valid && !item.Names.Empty())
      lines.push_back(NamesLine(item.Start, item.Names));
  }
  return lines;
}
