// Runs the steps of a series and keeps the first error, so the steps after
// a failed one still run; Raise passes that error on once the series is done.
#pragma once

#include <exception>

#include "vcl/SysUtils.h"

class TStepErrors {
 public:
  template <class F>
  bool Run(F&& step) {
    try {
      step();
      return true;
    } catch (const Exception&) {
      if (!first_) first_ = std::current_exception();
      return false;
    }
  }
  bool Failed() const { return static_cast<bool>(first_); }
  void Raise() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::exception_ptr first_;
};
