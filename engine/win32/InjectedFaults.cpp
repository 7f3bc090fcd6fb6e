// The file seam's faults, for test builds: what a test injected, answered to the seam's calls.
#include "InjectedFaults.h"

#include <windows.h>

#include <array>
#include <atomic>

namespace kolvarin::platform::faults {

namespace {
std::array<std::atomic<unsigned long>, static_cast<std::size_t>(Call::kCount)> errors{};
std::array<std::atomic<int>, static_cast<std::size_t>(Call::kCount)> left{};
}  // namespace

void Inject(Call call, unsigned long error, int times) {
  errors[static_cast<std::size_t>(call)] = error;
  left[static_cast<std::size_t>(call)] = times;
}

bool Faulted(Call call) {
  const auto index = static_cast<std::size_t>(call);
  int times = left[index].load();
  while (times > 0 && !left[index].compare_exchange_weak(times, times - 1)) {
  }
  if (times <= 0) return false;
  ::SetLastError(errors[index]);
  return true;
}

}  // namespace kolvarin::platform::faults
