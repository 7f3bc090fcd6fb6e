// The file seam's faults in the program itself: none, and no state to keep.
#include "InjectedFaults.h"

namespace kolvarin::platform::faults {

bool Faulted(Call) { return false; }
void PauseBefore(Call) {}
void PauseBeforeOpening(const std::string&) {}

}  // namespace kolvarin::platform::faults
