// The disk every fixture of the log works on: the fakes, the virtual clock,
// the names of the files the log writes and the lines it writes there.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vcl/SysUtils.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

namespace apptest {

// January 2004's log: the month the cases run in.
inline constexpr const char* kLog = "Linkhora 200401.tvx";
inline constexpr const char* kMarker = "Linkhora Conectado.tvx";
// Where the marker is written before it replaces the old one.
inline constexpr const char* kMarkerTemp = "Linkhora Conectado.tvx.tmp";

// Any month's log, by its key ("200312").
inline std::string LogOf(const std::string& key) { return "Linkhora " + key + ".tvx"; }

// A time alone ("21:00:15") is on 5 January 2004, the day the cases run; a
// whole stamp ("31/12/2003 23:00:00") stands as it is.
inline std::string Stamp(const std::string& when) { return when.size() == 8 ? "05/01/2004 " + when : when; }
// A connect and a disconnect line of a log, with their line break.
inline std::string C(const std::string& when) { return Stamp(when) + " - Conectado\r\n"; }
inline std::string D(const std::string& when) { return Stamp(when) + " - Desconectado\r\n"; }
// A marker line: the stamp and its own month's key, no line break.
inline std::string M(const std::string& when) {
  const std::string stamp = Stamp(when);
  return stamp + " - " + stamp.substr(6, 4) + stamp.substr(3, 2);
}

// The time `second` seconds after 21:00:00, for the walks ("21:01:15").
inline std::string At(int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", 21 + second / 3600, second / 60 % 60, second % 60);
  return text;
}
// The other way: the seconds after 21:00:00 of a line's stamp, -1 when it does not read.
inline int SecondOf(const std::string& line) {
  int h = 0, m = 0, s = 0;
  if (line.size() < 19 || std::sscanf(line.c_str() + 11, "%d:%d:%d", &h, &m, &s) != 3) return -1;
  return (h - 21) * 3600 + m * 60 + s;
}

// A crashed session: its connect line on file at 20:00:00, its marker left
// behind with its last heartbeat at 20:10:00.
inline void SetCrashedSession(winapi::fakes::FakeFiles& files, const std::string& marker = kMarker) {
  files.SetFile(kLog, C("20:00:00"));
  files.SetFile(marker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
}

class FakeDisk : public ::testing::Test {
 protected:
  // 5 January 2004, 21:00:00.
  static constexpr TDateTime kStart = 37991.0 + 21.0 / 24.0;

  FakeDisk() : backend(kStart) {}

  // An empty disk with the power on, no fault set, and the clock at kStart.
  void EmptyDisk() {
    fakes.files = winapi::fakes::FakeFiles();
    backend.SetDateTime(kStart);
  }

  std::string File(const std::string& name) const {
    auto contents = fakes.files.Contents(name);
    return contents ? *contents : "<missing>";
  }

  headless::THeadlessBackend backend;
  winapi::fakes::InstalledFakes fakes;
};

}  // namespace apptest
