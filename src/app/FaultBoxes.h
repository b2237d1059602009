// One error box per fault, from the start on. A fault is told apart by what
// its box says (the message, the file, the system's words). It stands from
// the step that met it until that step goes through: the totals' until the
// month logs read, the log's until a poll writes what it owes. A step that
// meets a fault standing shows nothing, whichever step told it: the totals
// at start and the first poll both meet a log held from before the start,
// and the totals meet a log without stamps at each session's end.
#pragma once

#include <exception>
#include <string>
#include <vector>

class TFaultBoxes {
 public:
  enum class TStep { Totals, Log };

  // The step met `error`: true when it is to be shown, which it then counts
  // as. A fault that is no Exception is always shown. `mayShow` false:
  // another box comes first; a fault of the totals then stands only if it
  // stood already, so that it is told when next met.
  bool Met(TStep step, const std::exception_ptr& error, bool mayShow = true);
  // The step went through: its faults stand no more. Those the log met are
  // gone for the totals too (the file the log wrote is there again).
  void WentThrough(TStep step);

 private:
  bool Standing(const std::string& fault) const;
  std::vector<std::string> totals_;
  std::vector<std::string> log_;
  // The log met a fault: nothing more is shown until it goes through (a
  // fault that lasts meets it at every poll, by more than one file, and the
  // totals with it).
  bool logTold_ = false;
};

// What a fault's box says of it, to tell it from another.
std::string FaultText(const std::exception_ptr& error);
