// The file seam's faults in the program itself: none, and no state to keep.
#include "InjectedFaults.h"

namespace kolvarin::platform::faults {

bool Faulted(Call) { return false; }
int DelayOf(Call) { return 0; }
int DelayOfOpening(const std::string&) { return 0; }

}  // namespace kolvarin::platform::faults
