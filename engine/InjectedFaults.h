#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kolvarin::platform::faults {

// Calls of the file seam that tests make fail as a sick disk, a full file system or another
// program's lock would, in one vocabulary for both hosts; each host asks about the calls it makes.
enum class Call {
  kCreate,          // creating a temporary file, either way
  kCreateUnnamed,   // the unnamed way only, as on a file system without it (Linux)
  kChangeMode,      // giving the new output its mode (Linux)
  kListAttributes,  // reading the names of the old output's extended attributes (Linux)
  kSetAttribute,    // giving the new output one of them, its ACL among them (Linux)
  kClose,
  kSync,          // the file's sync: fsync, FlushFileBuffers
  kSyncFolder,    // the folder's sync after the rename (Linux)
  kReplace,       // ReplaceFileW (Windows)
  kMove,          // MoveFileExW, for an output that had no old file (Windows)
  kMoveBack,      // MoveFileExW, putting the old file back after a replace that failed halfway
  kDeleteBackup,  // DeleteFileW of the old file's backup after a replace (Windows)
  kRemove,        // DeleteFileW of a temporary file given up on (Windows)
  kSlowSync,      // not a failure: the sync takes that many milliseconds more, as on a slow disk
  kSlowRename,    // the same for the rename that replaces the output
  kCount
};

// What the file seam asks before its calls. Test builds answer from what a test injected
// (InjectedFaults.cpp); the program is linked with answers that are always no (NoFaults.cpp).
bool Faulted(Call call);  // true, with the host's error set, to fail the call
// Before a slow call (kSlowSync, kSlowRename), and before opening a file of that name: waits as
// the test arranged, for a time or until released.
void PauseBefore(Call call);
void PauseBeforeOpening(const std::string& name);
// Between the tries of a call that another program may refuse for a moment (Windows): true when
// the back-off of that many milliseconds is to pass at once; the retry's clock then counts it in
// BackOffsPassed, the milliseconds of back-off passed so far.
bool PassBackOff(unsigned long milliseconds);
unsigned long long BackOffsPassed();
// True while back-offs pass at once: the retry's clock is then theirs alone, so that how long a
// busy machine takes between the tries never shortens them.
bool BackOffsPassAtOnce();

// While it lives, the thread waits on something outside the program: a FIFO's other end, a held
// or slowed call. A wait that looks at `stop` ends by itself once that is set; one without
// (nullptr) only when what it waits on comes. Test builds keep count (SomeoneWaits), so that a
// test's clock moves only while the code under test waits; the program keeps nothing.
class Waiting {
 public:
  explicit Waiting(const std::atomic<bool>* stop = nullptr);
  ~Waiting();
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  [[maybe_unused]] const std::atomic<bool>* stop_;  // the program keeps no count
};

// Test builds only: true while some thread waits in a way that only the test can end, a wait
// whose stop has been asked not counted.
bool SomeoneWaits();

// Test builds only. The next `times` calls of `call` (kEvery: every later one) fail with `error`,
// the host's error code (an errno value on Linux, a Windows error code on Windows); for the slow
// calls, `error` is the milliseconds they take more. 0 lets the call succeed again. An injected
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the old file under the backup name, as Windows does.
inline constexpr int kEvery = -1;
void Inject(Call call, unsigned long error, int times = kEvery);
// Every later open of a file of that name takes that many milliseconds more, and cannot be cut
// short, as on a network share that has gone away; 0 ends it.
void SlowDownOpening(const char* name, int milliseconds);
// Every later open of a file of that name, or every later slow call, waits until Release(), as on
// a network share that has gone away or a disk that takes its time; should the test never release
// it, for kLongestHold. A test that makes the wait end itself needs no time of its own.
inline constexpr int kLongestHoldMilliseconds = 10000;
void HoldOpening(const char* name);
void Hold(Call call);
void Release();
// Every fault, slow call and hold lifted.
void LiftAll();

// While it lives, every back-off passes at once, moving the retry's clock on by its length, and
// `between` runs on the retrying thread after each one, told how many tries have failed so far.
class BackOffsAtOnce {
 public:
  explicit BackOffsAtOnce(std::function<void(int failedTries)> between);
  ~BackOffsAtOnce();
  BackOffsAtOnce(const BackOffsAtOnce&) = delete;
  BackOffsAtOnce& operator=(const BackOffsAtOnce&) = delete;
};

// Lifts the fault again when the test's scope ends.
class Injected {
 public:
  Injected(Call call, unsigned long error, int times = kEvery) : call_(call) {
    Inject(call, error, times);
  }
  ~Injected() { Inject(call_, 0); }
  Injected(const Injected&) = delete;
  Injected& operator=(const Injected&) = delete;

 private:
  Call call_;
};

// Lifts whatever a test injected, slowed or held, when the test's scope ends.
class LiftedAtEnd {
 public:
  LiftedAtEnd() = default;
  ~LiftedAtEnd() { LiftAll(); }
  LiftedAtEnd(const LiftedAtEnd&) = delete;
  LiftedAtEnd& operator=(const LiftedAtEnd&) = delete;
};

}  // namespace kolvarin::platform::faults
