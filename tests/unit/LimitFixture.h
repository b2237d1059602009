// The program with an allowance set in the registry, and the figure it shows
// as the tray tip's second line.
#pragma once

#include <cstdint>
#include <string>

#include "AppFixture.h"
#include "log/Cycle.h"

namespace apptest {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;

class LimitFixture : public AppFixture {
 protected:
  void Limit(std::uint32_t hours, std::uint32_t day) {
    fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "LimiteHoras", hours);
    fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "DiaInicio", day);
  }
  std::string SecondLine() const {
    const std::string& hint = FLinkhora->RxTrayIcon1->Hint();
    const std::size_t eol = hint.find('\n');
    return eol == std::string::npos ? "<one line>" : hint.substr(eol + 1);
  }
};

}  // namespace apptest
