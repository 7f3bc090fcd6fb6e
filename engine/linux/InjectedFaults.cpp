// The file seam's faults, for test builds: what a test injected, answered to the seam's calls.
#include "InjectedFaults.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kolvarin::platform::faults {

namespace {
// One slot per Call: an errno value, or milliseconds for the slow ones; 0 means none.
std::array<std::atomic<int>, static_cast<std::size_t>(Call::kCount)> injected{};
char slowName[256];
std::atomic<int> slowOpenDelay{0};
}  // namespace

void Inject(Call call, int error) { injected[static_cast<std::size_t>(call)] = error; }

void SlowDownOpening(const char* name, int milliseconds) {
  // Zero first, so that an open asking from now on skips the name being rewritten; the release
  // store below publishes the finished name to DelayOfOpening's acquire load.
  slowOpenDelay.store(0);
  std::snprintf(slowName, sizeof slowName, "%s", name);
  slowOpenDelay.store(milliseconds, std::memory_order_release);
}

bool Faulted(Call call) {
  const int error = injected[static_cast<std::size_t>(call)];
  // Without a fault errno stays untouched, so a real call's error survives.
  if (error == 0) return false;
  errno = error;
  return true;
}

int DelayOf(Call call) { return injected[static_cast<std::size_t>(call)]; }

int DelayOfOpening(const std::string& name) {
  const int delay = slowOpenDelay.load(std::memory_order_acquire);
  return delay != 0 && name == slowName ? delay : 0;
}

}  // namespace kolvarin::platform::faults
