// The marker's one parse and one write: markers of every version read, and
// what is read writes back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/Marker.h"

namespace {

using Lines = std::vector<std::string>;
using Kind = TMarkerItem::TKind;

TEST(MarkerFormat, ReadsEveryShapeAndWritesItBack) {
  struct Case {
    const char* name;
    Lines lines;
    bool namesSession;
    std::string beat, start;
    std::vector<Kind> items;
    Lines written;  // what Lines() gives back; empty: the lines as read
  };
  const std::string beat = "05/01/2004 21:30:15 - 200401";
  const std::string start = "05/01/2004 21:00:00 - 200401";
  const std::string earlier = "04/01/2004 10:30:00 - 200401";
  const std::string earlierStart = "04/01/2004 10:00:00 - 200401";
  const Case cases[] = {
      {"one line, from an older version", {beat}, true, beat, "", {}, {beat, ""}},
      {"two lines", {beat, start}, true, beat, start, {}, {}},
      {"a byte-order mark in front", {"\xEF\xBB\xBF" + beat, start}, true, beat, start, {}, {beat, start}},
      {"what is owed after the two",
       {beat, start, "05/01/2004 20:00:00 - Conectado", "05/01/2004 20:10:00 - Desconectado",
        earlier + " " + earlierStart, earlier},
       true, beat, start, {Kind::LogLine, Kind::LogLine, Kind::Close, Kind::Close}, {}},
      {"items of no kind are passed over",
       {beat, start, "", "garbage", "05/01/2004 20:00:00 - conectado", earlier + "  " + earlierStart,
        "xx/01/2004 10:30:00 - 200401"},
       true, beat, start, {}, {beat, start}},
      {"a close whose second line does not read keeps its first",
       {beat, start, earlier + " 04/01/2004 10:00:00 - 200402"}, true, beat, start, {Kind::Close},
       {beat, start, earlier}},
      {"a first line of no month closes at the second's stamp", {"garbage", start}, true, start, start, {}, {start, start}},
      {"neither line names a month", {"garbage", "05/01/2004 21:00:00 - 2004"}, false, "", "", {}, {}},
      {"an empty marker", {}, false, "", "", {}, {}},
      {"a key of another month in the second line", {beat, "05/01/2004 21:00:00 - 200402"}, true, beat, "", {},
       {beat, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMarker marker;
    ASSERT_EQ(TMarker::Parse(c.lines, marker), c.namesSession);
    if (!c.namesSession) continue;
    EXPECT_EQ(marker.Beat.Text, c.beat);
    EXPECT_EQ(marker.Start.Text, c.start);
    std::vector<Kind> kinds;
    for (const TMarkerItem& item : marker.Items) kinds.push_back(item.Kind);
    EXPECT_EQ(kinds, c.items);
    EXPECT_EQ(marker.Lines(), c.written.empty() ? c.lines : c.written);
  }
}

TEST(MarkerFormat, AnOwedLineGoesToItsOwnStampsMonth) {
  TMarkerItem item;
  ASSERT_TRUE(TMarkerItem::Read("31/12/2003 23:59:50 - Desconectado", item));
  EXPECT_EQ(item.Kind, Kind::LogLine);
  EXPECT_EQ(item.FileName, "Linkhora 200312.tvx");
  // A stamp that does not read names no month.
  EXPECT_FALSE(TMarkerItem::Read("31/13/2003 23:59:50 - Desconectado", item));
  // A close with neither a stamp that reads nor a connect line closes nothing.
  EXPECT_FALSE(TMarkerItem::Read("99/99/2004 10:30:00 - 200401", item));
}

}  // namespace

namespace {

// A line of the marker ends at CR LF, a lone LF or a lone CR: an owed line
// after a lone CR is read, not passed over with the rest of its line.
TEST(MarkerFormat, EveryLineBreakEndsALine) {
  const std::string beat = "16/12/2026 10:00:15 - 202612";
  const std::string start = "16/12/2026 09:00:00 - 202612";
  const std::string connect = "16/12/2026 09:20:00 - Conectado";
  const std::string disconnect = "16/12/2026 09:30:00 - Desconectado";
  struct Case {
    const char* name;
    std::string text;
    std::size_t items;
  } cases[] = {
      {"CR LF", beat + "\r\n" + start + "\r\n" + connect + "\r\n" + disconnect + "\r\n", 2},
      {"lone CR inside", beat + "\r\n" + start + "\r\n" + connect + "\r" + disconnect + "\r\n", 2},
      {"lone LF, no last break", beat + "\n" + start + "\n" + connect + "\n" + disconnect, 2},
      {"CR only", beat + "\r" + start + "\r" + connect + "\r" + disconnect + "\r", 2},
      {"an empty line between", beat + "\r\n" + start + "\r\n\r\n" + connect + "\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMarker marker;
    ASSERT_TRUE(TMarker::Parse(c.text, marker));
    EXPECT_EQ(marker.Beat.Text, beat);
    EXPECT_EQ(marker.Start.Text, start);
    ASSERT_EQ(marker.Items.size(), c.items);
    EXPECT_EQ(marker.Items.back().Line, c.items == 2 ? disconnect : connect);
  }
}

}  // namespace
