// The file seam's faults in the program itself: none, and no state to keep.
#include "InjectedFaults.h"

namespace kolvarin::platform::faults {

bool Faulted(Call) { return false; }
void PauseBefore(Call) {}
void PauseBeforeOpening(const std::string&) {}
bool PassBackOff(unsigned long) { return false; }
unsigned long long BackOffsPassed() { return 0; }
bool BackOffsPassAtOnce() { return false; }
Waiting::Waiting(const std::atomic<bool>* stop) : stop_(stop) {}
Waiting::~Waiting() = default;

}  // namespace kolvarin::platform::faults
