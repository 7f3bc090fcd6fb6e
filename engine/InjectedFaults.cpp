// The file seam's faults, for test builds: what a test injected, answered to the seam's calls.
#include "InjectedFaults.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kolvarin::platform::faults {

namespace {

constexpr auto kCalls = static_cast<std::size_t>(Call::kCount);
std::array<std::atomic<unsigned long>, kCalls> injected{};
// How many more calls are to fail, counted down by Faulted.
std::array<std::atomic<int>, kCalls> left{};  // kEvery: no end
char slowName[256];
std::atomic<int> slowOpenDelay{0};

// What is held, and the releases that end the holds.
std::mutex holdLock;
std::condition_variable released;
std::string heldOpening;
std::array<bool, kCalls> heldCalls{};
// Counts the releases, so that a waiter notices one even if a new hold is set before it wakes.
unsigned releases = 0;

// The back-offs passed at once, and what runs between the tries meanwhile.
std::mutex backOffLock;
bool backOffsAtOnce = false;
std::function<void(int)> betweenTries;
int failedTries = 0;
std::atomic<unsigned long long> backOffsPassed{0};

// The waits going on, by the stop each looks at (nullptr: none).
std::mutex waitingLock;
// One entry for each living Waiting, so the same pointer can stand here several times.
std::vector<const std::atomic<bool>*> waits;

// Waits, with the lock held, until `held` says no more or a release comes, for kLongestHold.
template <typename Held>
void WaitWhileHeld(std::unique_lock<std::mutex>& lock, Held held) {
  // Leaves before a Waiting exists, so that a call that is not held never shows up in
  // SomeoneWaits.
  if (!held()) return;
  const Waiting waiting;
  const unsigned release = releases;
  released.wait_for(lock, std::chrono::milliseconds(kLongestHoldMilliseconds),
                    [&] { return !held() || releases != release; });
}

// As the host's own calls report their errors.
void SetHostError(unsigned long error) {
#ifdef _WIN32
  ::SetLastError(static_cast<DWORD>(error));
#else
  errno = static_cast<int>(error);
#endif
}

}  // namespace

Waiting::Waiting(const std::atomic<bool>* stop) : stop_(stop) {
  const std::lock_guard lock(waitingLock);
  waits.push_back(stop);
}

Waiting::~Waiting() {
  const std::lock_guard lock(waitingLock);
  // Erases a single entry; among equal pointers it does not matter which one goes.
  waits.erase(std::find(waits.begin(), waits.end(), stop_));
}

bool SomeoneWaits() {
  const std::lock_guard lock(waitingLock);
  return std::any_of(waits.begin(), waits.end(),
                     [](const std::atomic<bool>* stop) { return stop == nullptr || !*stop; });
}

void Inject(Call call, unsigned long error, int times) {
  const auto index = static_cast<std::size_t>(call);
  // The error is cleared first and set last, so that a call starting in between meets no fault
  // rather than the old error with the new count.
  injected[index] = 0;
  left[index] = times;
  injected[index] = error;
}

void SlowDownOpening(const char* name, int milliseconds) {
  slowOpenDelay.store(0);
  std::snprintf(slowName, sizeof slowName, "%s", name);
  // Pairs with the acquire load in PauseBeforeOpening: a thread that sees this delay also sees the
  // name written before it.
  slowOpenDelay.store(milliseconds, std::memory_order_release);
}

void HoldOpening(const char* name) {
  const std::lock_guard lock(holdLock);
  heldOpening = name;
}

void Hold(Call call) {
  const std::lock_guard lock(holdLock);
  heldCalls[static_cast<std::size_t>(call)] = true;
}

void Release() {
  {
    const std::lock_guard lock(holdLock);
    heldOpening.clear();
    heldCalls.fill(false);
    ++releases;
  }
  released.notify_all();
}

// Back-offs that pass at once are left alone; the BackOffsAtOnce object ends those itself.
void LiftAll() {
  for (std::size_t i = 0; i < kCalls; ++i) Inject(static_cast<Call>(i), 0);
  SlowDownOpening("", 0);
  Release();
}

bool Faulted(Call call) {
  const auto index = static_cast<std::size_t>(call);
  const unsigned long error = injected[index];
  if (error == 0) return false;
  int times = left[index].load();
  // Takes one failure from the count, and a failed exchange reloads `times`. After a successful
  // one `times` still holds the value from before: with one failure left, this call sees 1 and
  // fails, the next sees 0 and goes through. kEvery is negative, so it skips the loop and is never
  // used up.
  while (times > 0 && !left[index].compare_exchange_weak(times, times - 1)) {
  }
  if (times == 0) return false;
  SetHostError(error);
  return true;
}

void PauseBefore(Call call) {
  const auto index = static_cast<std::size_t>(call);
  if (const unsigned long delay = injected[index]) {
    const Waiting waiting;
    // Sleeps before taking holdLock, so that other threads can still hold, release or pass
    // meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  std::unique_lock lock(holdLock);
  WaitWhileHeld(lock, [index] { return heldCalls[index]; });
}

bool PassBackOff(unsigned long milliseconds) {
  std::function<void(int)> between;
  int tries = 0;
  {
    const std::lock_guard lock(backOffLock);
    if (!backOffsAtOnce) return false;
    backOffsPassed += milliseconds;
    // Copied under the lock and run after it is let go, so that the callback may itself call
    // functions that take backOffLock, such as BackOffsPassAtOnce, without a deadlock.
    between = betweenTries;
    tries = ++failedTries;
  }
  if (between) between(tries);
  return true;
}

unsigned long long BackOffsPassed() { return backOffsPassed.load(); }

bool BackOffsPassAtOnce() {
  const std::lock_guard lock(backOffLock);
  return backOffsAtOnce;
}

BackOffsAtOnce::BackOffsAtOnce(std::function<void(int)> between) {
  const std::lock_guard lock(backOffLock);
  backOffsAtOnce = true;
  betweenTries = std::move(between);
  // The tries start again from zero, but backOffsPassed is kept, so that a clock reading it never
  // runs backwards.
  failedTries = 0;
}

BackOffsAtOnce::~BackOffsAtOnce() {
  const std::lock_guard lock(backOffLock);
  backOffsAtOnce = false;
  betweenTries = nullptr;
}

void PauseBeforeOpening(const std::string& name) {
  const int delay = slowOpenDelay.load(std::memory_order_acquire);
  if (delay != 0 && name == slowName) {
    const Waiting waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  std::unique_lock lock(holdLock);
  // An empty heldOpening means no hold, the state Release leaves; without that test an empty name
  // would match it and wait.
  WaitWhileHeld(lock, [&name] { return !heldOpening.empty() && heldOpening == name; });
}

}  // namespace kolvarin::platform::faults
