// The file seam's faults in the program itself: none, and no state to keep.
#include "InjectedFaults.h"

namespace kolvarin::platform::faults {

bool Faulted(Call) { return false; }

}  // namespace kolvarin::platform::faults
