// A log's lines as ReadLn splits them, read through the file seam in large
// blocks: a line ends at CR or LF, and everything up to and through the next
// LF is passed over. A UTF-8 byte-order mark an editor put in front of the
// first line is passed over too. For the log units only.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "log/LogFormat.h"
#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"

namespace loglines {

enum class TMissing { Raises, ReadsEmpty };

// Hands a line on; a handler that answers bool stops the reading with false.
template <class F>
bool Deliver(F& onLine, std::string_view line) {
  if constexpr (std::is_same_v<std::invoke_result_t<F&, std::string_view>, bool>) {
    return onLine(line);
  } else {
    onLine(line);
    return true;
  }
}

// The first CR or LF at or after p, or p + n.
LINKHORA_HOT const char* LineEnd(const char* p, std::size_t n) {
  const void* lf = std::memchr(p, '\n', n);
  const std::size_t m = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
  const void* cr = std::memchr(p, '\r', m);
  return cr != nullptr ? static_cast<const char*>(cr) : p + m;
}

// Returns false, having read nothing, for a file that is not there when
// `missing` allows it; any other failure raises EInOutError.
template <class F>
bool ScanLines(const std::string& fileName, TMissing missing, F&& onLine) {
  winapi::HFile file = 0;
  const long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &file);
  if (missing == TMissing::ReadsEmpty && (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound))
    return false;
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  struct TCloser {
    winapi::HFile file;
    bool closed = false;
    ~TCloser() {
      if (!closed) winapi::Files().Close(file);
    }
  } closer{file};

  static constexpr std::size_t kBlock = 64 * 1024;
  std::string block(kBlock, '\0');
  std::string carry;
  bool skipping = false;  // passing over the rest of a line ended by CR
  bool first = true;
  bool stopped = false;
  while (!stopped) {
    std::size_t got = 0;
    const long readRc = winapi::Files().Read(file, block.data(), kBlock, &got);
    if (readRc != winapi::kErrorSuccess) throw EInOutError(readRc, fileName);
    if (got == 0) break;
    const char* data = block.data();
    std::size_t pos = 0;
    if (first) {
      first = false;
      if (StartsWithByteOrderMark(std::string_view(data, got))) pos = kByteOrderMark.size();
    }
    if (skipping) {  // only ever at a block's start
      const void* lf = std::memchr(data + pos, '\n', got - pos);
      if (lf == nullptr) continue;
      pos = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
      skipping = false;
    }
    while (pos < got) {
      const std::size_t end = static_cast<std::size_t>(LineEnd(data + pos, got - pos) - data);
      if (end == got) {  // the line goes on in the next block
        carry.append(data + pos, got - pos);
        break;
      }
      std::size_t next = end + 1;  // where the next line starts
      if (data[end] == '\r') {
        if (next < got && data[next] == '\n') {
          next = end + 2;
        } else {
          const void* lf = std::memchr(data + next, '\n', got - next);
          if (lf != nullptr) {
            next = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
          } else {
            next = got;
            skipping = true;  // a CR with its LF still to come
          }
        }
      }
      bool more = true;
      if (carry.empty()) {
        more = Deliver(onLine, std::string_view(data + pos, end - pos));
      } else {
        carry.append(data + pos, end - pos);
        more = Deliver(onLine, std::string_view(carry));
        carry.clear();
      }
      if (!more) {
        stopped = true;
        break;
      }
      pos = next;
    }
  }
  if (!stopped && !carry.empty()) Deliver(onLine, std::string_view(carry));
  closer.closed = true;
  const long closeRc = winapi::Files().Close(file);
  if (closeRc != winapi::kErrorSuccess) throw EInOutError(closeRc, fileName);
  return true;
}

}  // namespace loglines
