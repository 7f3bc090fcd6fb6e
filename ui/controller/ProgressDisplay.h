#pragma once

#include <string>
#include <string_view>

namespace kolvarin {

// What the progress window shows, whatever toolkit draws it.
struct ProgressDisplay {
  static constexpr int kSteps = 1000;  // the bar's range: the share done counts in thousandths

  std::string_view stage;   // what the job is doing
  std::string figures;      // how far it has come, and how long it has left; may be empty
  int permille = -1;        // the share done, in thousandths; -1: no total, a busy bar
  bool cancellable = true;  // false once the output is being put in place

  bool operator==(const ProgressDisplay&) const = default;
};

}  // namespace kolvarin
