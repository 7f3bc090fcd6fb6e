#pragma once

namespace kolvarin::platform::faults {

// Calls of the file seam that tests make fail as another program's lock or a sick disk would.
enum class Call {
  kReplace,       // ReplaceFileW
  kMove,          // MoveFileExW, for an output that had no old file
  kMoveBack,      // MoveFileExW, putting the old file back after a replace that failed halfway
  kDeleteBackup,  // DeleteFileW of the old file's backup after a replace
  kRemove,        // DeleteFileW of a temporary file given up on
  kFlush,         // FlushFileBuffers
  kClose,
  kCount
};

// What the file seam asks before its calls: true, with the last error set, when the call is to
// fail. Test builds answer from what a test injected (InjectedFaults.cpp); the program is linked
// with an answer that is always no (NoFaults.cpp).
bool Faulted(Call call);

// Test builds only. The next `times` calls of `call` fail with `error` (a Windows error code). An
// injected ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the old file under the backup name, as
// Windows does.
void Inject(Call call, unsigned long error, int times);

// Lifts the fault again when the test's scope ends.
class Injected {
 public:
  Injected(Call call, unsigned long error, int times) : call_(call) { Inject(call, error, times); }
  ~Injected() { Inject(call_, 0, 0); }
  Injected(const Injected&) = delete;
  Injected& operator=(const Injected&) = delete;

 private:
  Call call_;
};

}  // namespace kolvarin::platform::faults
