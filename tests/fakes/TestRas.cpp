// A test RAS library, built as rasapi32.dll and as rnaph.dll. It reports the
// connections that a control file lists, and reads that file again at every
// call, so a test can bring connections up and down while a program runs.
//
// The control file is "ras-control.txt" in the current directory. A missing
// file means no connections and no errors. One item per line; blank lines,
// lines starting with '#' and lines that do not read are skipped:
//
//   conn <handle> <state> <error> <entry name> | <device type> | <device name>
//       an active connection, in the order listed. Numbers are decimal or
//       0x hex; <error> is the status record's dwError (0 = none). The device
//       parts are optional; texts longer than their arrays are cut.
//   enum-error <code>     RasEnumConnectionsA answers <code>, lists nothing
//   status-error <code>   RasGetConnectStatusA answers <code>, writes nothing
//   error-text <code> <text>
//       what RasGetErrorStringA gives for <code>; codes not listed answer 87,
//       a text that does not fit the buffer answers 122; both write nothing
//   hung-up <handle>
//       the connection of that handle is listed no more: RasHangUpA(handle)
//       appends this line itself, so the next listing goes without it
//   no-hang-up            RasHangUpA answers 6 and closes nothing
//
// When the environment names a file in LINKHORA_RAS_CALLS, every call of
// RasEnumConnectionsA appends a line to it: the library's name, a blank and
// "RasEnumConnectionsA". A test counts the lines to know that a poll has
// happened, and which library answered it. RasHangUpA appends
// "RasHangUpA <handle>" there too.
//
// The exports are named by the .def files beside this one.
// The records use the 32-bit layouts (412 and 160 bytes) in every build, as
// the program does. A buffer too small for the connections answers 603 with
// the size needed in *cb and the number of connections in *count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "dialup/RasRecords.h"

#ifndef TEST_RAS_LIBRARY
#define TEST_RAS_LIBRARY "rasapi32"
#endif

namespace {

using RasConn = TRasConnA;
using RasConnStatus = TRasConnStatusA;

constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorBufferTooSmall = 603;
constexpr std::uint32_t kErrorInvalidSize = 632;

// Lines longer than this are cut: nothing in the format needs more.
constexpr std::size_t kMaxLine = 4096;

struct Connection {
  std::int32_t handle = 0;
  std::int32_t state = 0;
  std::uint32_t error = 0;
  std::string entryName;
  std::string deviceType;
  std::string deviceName;
};

struct ErrorText {
  std::uint32_t code;
  std::string text;
};

struct Control {
  std::vector<Connection> connections;
  std::uint32_t enumError = 0;
  std::uint32_t statusError = 0;
  std::vector<ErrorText> errorTexts;
  std::vector<std::int32_t> hungUp;
  bool noHangUp = false;
};

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// Reads one number at *p and moves past it; false when none is there or it
// does not fit in 32 bits (signed or unsigned).
bool ReadNumber(const char*& p, long long& value) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 0);
  if (end == p || errno == ERANGE) return false;
  if (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return false;
  if (v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  value = v;
  p = end;
  return true;
}

void ParseLine(const std::string& line, Control& control) {
  const std::string text = Trim(line);
  if (text.empty() || text[0] == '#') return;
  const auto space = text.find_first_of(" \t");
  const std::string keyword = text.substr(0, space);
  const char* p = space == std::string::npos ? "" : text.c_str() + space;

  long long a = 0;
  if (keyword == "conn") {
    long long state = 0;
    long long error = 0;
    if (!ReadNumber(p, a) || !ReadNumber(p, state) || !ReadNumber(p, error)) return;
    Connection c;
    c.handle = static_cast<std::int32_t>(static_cast<std::uint32_t>(a));
    c.state = static_cast<std::int32_t>(static_cast<std::uint32_t>(state));
    c.error = static_cast<std::uint32_t>(error);
    const std::string rest(p);
    const auto bar1 = rest.find('|');
    const auto bar2 = bar1 == std::string::npos ? std::string::npos : rest.find('|', bar1 + 1);
    c.entryName = Trim(rest.substr(0, bar1));
    if (bar1 != std::string::npos) c.deviceType = Trim(rest.substr(bar1 + 1, bar2 - (bar1 + 1)));
    if (bar2 != std::string::npos) c.deviceName = Trim(rest.substr(bar2 + 1));
    control.connections.push_back(std::move(c));
  } else if (keyword == "enum-error") {
    if (ReadNumber(p, a)) control.enumError = static_cast<std::uint32_t>(a);
  } else if (keyword == "status-error") {
    if (ReadNumber(p, a)) control.statusError = static_cast<std::uint32_t>(a);
  } else if (keyword == "hung-up") {
    if (ReadNumber(p, a)) control.hungUp.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(a)));
  } else if (keyword == "no-hang-up") {
    control.noHangUp = true;
  } else if (keyword == "error-text") {
    if (ReadNumber(p, a)) control.errorTexts.push_back({static_cast<std::uint32_t>(a), Trim(p)});
  }
}

Control ReadControl() {
  Control control;
  std::FILE* file = std::fopen("ras-control.txt", "rb");
  if (file == nullptr) return control;
  std::string line;
  bool cut = false;
  for (int ch; (ch = std::fgetc(file)) != EOF;) {
    if (ch == '\n') {
      ParseLine(line, control);
      line.clear();
      cut = false;
    } else if (ch == '\0') {
      cut = true;  // binary junk: drop the line
      line.clear();
    } else if (!cut) {
      if (line.size() < kMaxLine) line.push_back(static_cast<char>(ch));
    }
  }
  if (!cut) ParseLine(line, control);
  std::fclose(file);
  // A connection hung up is gone, whichever line came first.
  std::vector<Connection> up;
  for (Connection& c : control.connections) {
    bool gone = false;
    for (const std::int32_t h : control.hungUp) gone = gone || h == c.handle;
    if (!gone) up.push_back(std::move(c));
  }
  control.connections = std::move(up);
  return control;
}

void CountCall(const std::string& function) {
  const char* path = std::getenv("LINKHORA_RAS_CALLS");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s %s\n", TEST_RAS_LIBRARY, function.c_str());
    std::fclose(file);
  }
}

void CopyText(char* target, std::size_t capacity, const std::string& text) {
  const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(target, text.data(), n);
  std::memset(target + n, 0, capacity - n);
}

}  // namespace

extern "C" {

std::uint32_t RASAPI RasEnumConnectionsA(RasConn* connections, std::uint32_t* cb,
                                                               std::uint32_t* count) {
  CountCall("RasEnumConnectionsA");
  if (cb == nullptr || count == nullptr) return kErrorInvalidParameter;
  if (connections != nullptr && connections[0].dwSize != sizeof(RasConn)) return kErrorInvalidSize;
  try {
    const Control control = ReadControl();
    if (control.enumError != 0) return control.enumError;
    const std::size_t listed = control.connections.size();
    const std::size_t needed = listed * sizeof(RasConn);
    *count = static_cast<std::uint32_t>(listed);
    if (needed > *cb || (listed > 0 && connections == nullptr)) {
      *cb = static_cast<std::uint32_t>(needed);
      return kErrorBufferTooSmall;
    }
    *cb = static_cast<std::uint32_t>(needed);
    for (std::size_t i = 0; i < listed; ++i) {
      const Connection& c = control.connections[i];
      RasConn& record = connections[i];
      record.dwSize = sizeof(RasConn);
      record.hrasconn = c.handle;
      CopyText(record.szEntryName, sizeof record.szEntryName, c.entryName);
      CopyText(record.szDeviceType, sizeof record.szDeviceType, c.deviceType);
      CopyText(record.szDeviceName, sizeof record.szDeviceName, c.deviceName);
      record.fill = 0;
    }
    return 0;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
}

std::uint32_t RASAPI RasGetConnectStatusA(std::int32_t handle, RasConnStatus* status) {
  if (status == nullptr) return kErrorInvalidParameter;
  if (status->dwSize != sizeof(RasConnStatus)) return kErrorInvalidSize;
  try {
    const Control control = ReadControl();
    if (control.statusError != 0) return control.statusError;
    for (const Connection& c : control.connections) {
      if (c.handle != handle) continue;
      status->rasconnstate = c.state;
      status->dwError = c.error;
      CopyText(status->szDeviceType, sizeof status->szDeviceType, c.deviceType);
      CopyText(status->szDeviceName, sizeof status->szDeviceName, c.deviceName);
      return 0;
    }
    return kErrorInvalidHandle;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
}

std::uint32_t RASAPI RasGetErrorStringA(std::uint32_t code, char* buffer,
                                                              std::uint32_t size) {
  if (buffer == nullptr || size == 0) return kErrorInvalidParameter;
  try {
    const Control control = ReadControl();
    for (const ErrorText& e : control.errorTexts) {
      if (e.code != code) continue;
      if (e.text.size() >= size) return kErrorInsufficientBuffer;
      std::memcpy(buffer, e.text.c_str(), e.text.size() + 1);
      return 0;
    }
    return kErrorInvalidParameter;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
}

std::uint32_t RASAPI RasHangUpA(std::int32_t handle) {
  try {
    CountCall("RasHangUpA " + std::to_string(handle));
    const Control control = ReadControl();
    bool listed = false;
    for (const Connection& c : control.connections) listed = listed || c.handle == handle;
    if (control.noHangUp || !listed) return kErrorInvalidHandle;
    std::FILE* file = std::fopen("ras-control.txt", "ab");
    if (file == nullptr) return kErrorInvalidHandle;
    // On a line of its own, whatever the file ended with.
    std::fprintf(file, "\nhung-up %d\n", static_cast<int>(handle));
    std::fclose(file);
    return 0;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
}

// Which of the test libraries answered: lets a test tell them apart, and
// tell them from the system's own rasapi32.dll, which has no such export.
const char* RasTestLibrary() { return TEST_RAS_LIBRARY; }

}  // extern "C"
