// Windows compares file, key and module names without regard to case. Our
// names are ASCII, so folding the ASCII letters is enough.
#pragma once

#include <string>
#include <string_view>

namespace winapi::fakes {

inline char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

}  // namespace winapi::fakes
