#include "support/fakes/FakeFiles.h"

namespace winapi::fakes {

std::vector<std::string> FakeFiles::FindFiles(const std::string& pattern) {
  std::vector<std::string> names;
  for (const std::string& name : FileNames())
    if (MatchesPattern(name, pattern)) names.push_back(name);
  return names;
}

}  // namespace winapi::fakes
