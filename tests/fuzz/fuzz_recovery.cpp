// The start-up recovery over markers of one and two lines, with what they
// carry after them, and month logs of any ending: no crash, no sanitizer report, nothing written outside the
// month logs, no byte of a log changed, and a second start adds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzApp.h"
#include "log/ConnectionNames.h"

namespace {

// Reads the input a byte at a time; zeros once it runs out.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data) + at, size - at);
    at = size;
    return s;
  }
};

// A stamp of January or December, or a little garbage in its place.
std::string Stamp(Input& in) {
  const std::uint8_t a = in.Byte(), b = in.Byte();
  char text[40];
  std::snprintf(text, sizeof text, "%02u/%02u/2004 %02u:%02u:%02u", 1 + a % 31, (a & 0x80) ? 12u : 1u, b % 24,
                (b * 7) % 60, in.Byte() % 61);
  std::string s = text;
  if ((b & 0xC0) == 0xC0) s.resize(in.Byte() % 20);
  return s;
}

std::string Key(Input& in, const std::string& stamp) {
  switch (in.Byte() % 8) {
    case 0: return "\\..\\ab";
    case 1: return "2004";
    case 2: return "20040a";
    case 3: return "200401 ";
    default: return stamp.size() >= 10 ? stamp.substr(6, 4) + stamp.substr(3, 2) : "200401";
  }
}

// Names of connections after a line's text, as the program writes them, or
// none; now and then a text that only looks like them.
std::string Names(Input& in) {
  static const char* const names[] = {"Provedor", "Desconectado", "a\r\nb", "%\"", "Conectado \xE9"};
  const std::uint8_t b = in.Byte();
  switch (b % 8) {
    case 0: return NamesText({names[b / 8 % 5]});
    case 1: return NamesText({names[b / 8 % 5], names[(b / 40 + 1) % 5]});
    case 2: return " \"%44\"";
    case 3: return " \"" + std::string(1 + b / 8 % 300, 'x') + "\"";
    default: return "";
  }
}

const char* Ending(std::uint8_t b) {
  static const char* const endings[] = {"\r\n", "", "\n", "\r", "\r\n\r\n", "\r\nedited\r\n"};
  return endings[b % 6];
}

// The file's lines, each with its line break as it stands.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Every line of `before` is there, whole and in order: a log only gains
// lines of ours, put in their place or at the end.
bool KeptInOrder(const std::string& before, const std::string& after) {
  const std::vector<std::string> old = LinesOf(before);
  const std::vector<std::string> now = LinesOf(after);
  std::size_t j = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    for (;; ++j) {
      if (j >= now.size()) return false;
      if (now[j] == old[i]) break;
      // The last line, without its break: a line break and more after it.
      if (i + 1 == old.size() && now[j].compare(0, old[i].size(), old[i]) == 0) return true;
      // A line of ours: a stamp, its text and the names we write.
      const std::size_t size = now[j].size();
      if (size < 33 || now[j].compare(size - 2, 2, "\r\n") != 0) return false;
      const std::string line = now[j].substr(0, size - 2);
      const bool connect = line.compare(19, 12, " - Conectado") == 0 && line.size() >= 31;
      const bool disconnect = line.compare(19, 15, " - Desconectado") == 0 && line.size() >= 34;
      TNames names;
      if (!connect && !disconnect) return false;
      if (!ReadNamesText(std::string_view(line).substr(connect ? 31 : 34), names)) return false;
    }
    ++j;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  winapi::fakes::InstalledFakes& fakes = fuzz::TFuzzWorld::NextInput();

  Input in{data, size};
  const std::uint8_t shape = in.Byte();
  std::string marker;
  if (shape % 4 == 3) {
    marker = in.Rest();
  } else {
    const std::string beat = Stamp(in);
    marker = beat + " - " + Key(in, beat) + Ending(in.Byte());
    if (shape % 4 != 0) {
      const std::string start = Stamp(in);
      marker += start + " - " + Key(in, start) + Ending(in.Byte());
      // What the marker carries: owed log lines, earlier markers' sessions.
      for (int i = in.Byte() % 4; i > 0; --i) {
        const std::uint8_t kind = in.Byte();
        const std::string stamp = Stamp(in);
        if (kind % 3 == 0) {
          marker += stamp + (kind & 4 ? " - Conectado" : " - Desconectado") + Names(in);
        } else if (kind % 5 == 4) {
          // A session's names: the marker's own, or a close's.
          marker += "Conex\xF5" "es: " + (kind & 8 ? start : stamp) + " - " + Key(in, start) + Names(in);
          if (kind & 16) marker += " +" + Names(in);
        } else {
          marker += stamp + " - " + Key(in, stamp);
          if (kind % 3 == 2) {
            const std::string earlier = Stamp(in);
            marker += " " + earlier + " - " + Key(in, earlier);
          }
        }
        marker += Ending(in.Byte());
      }
    }
  }
  // The months' logs: absent, or lines of both kinds with any ending.
  for (const char* name : {"Linkhora 200401.tvx", "Linkhora 200402.tvx", "Linkhora 200412.tvx"}) {
    const std::uint8_t lines = in.Byte();
    if (lines == 0) continue;
    std::string log;
    for (int i = 0; i < lines % 5; ++i) {
      const std::uint8_t b = in.Byte();
      log += Stamp(in) + (b & 1 ? " - Conectado" : " - Desconectado") + (b & 2 ? Names(in) : "");
      if (i + 1 < lines % 5) log += "\r\n";
    }
    log += Ending(in.Byte());
    fakes.files.SetFile(name, log);
  }
  if (shape % 4 != 3 && in.at < size) marker += in.Rest();
  fakes.files.SetFile("Linkhora Conectado.tvx", marker);

  std::map<std::string, std::string> before;
  for (const auto& name : fakes.files.FileNames()) before[name] = *fakes.files.Contents(name);

  fuzz::Start();
  if (fakes.files.OpenHandles() != 0) std::abort();
  std::map<std::string, std::string> after;
  for (const auto& name : fakes.files.FileNames()) {
    after[name] = *fakes.files.Contents(name);
    // Only month logs are written, and a log only gains lines of ours.
    if (name == "Linkhora Conectado.tvx") continue;
    if (name.size() != 19 || name.compare(0, 9, "Linkhora ") != 0 || !IsMonthKey(name.substr(9, 6))) std::abort();
    const auto old = before.find(name);
    if (old != before.end() && !KeptInOrder(old->second, after[name])) std::abort();
  }
  for (const auto& [name, text] : before)
    if (name != "Linkhora Conectado.tvx" && after.count(name) == 0) std::abort();

  // A second start adds nothing.
  fuzz::Start();
  for (const auto& name : fakes.files.FileNames())
    if (name != "Linkhora Conectado.tvx" && *fakes.files.Contents(name) != after[name]) std::abort();
  return 0;
}
