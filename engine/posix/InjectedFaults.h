#pragma once

namespace kolvarin::platform::faults {

// Calls of the file seam that tests make fail as a sick disk or a full file system would.
enum class Call {
  kCreate,         // both ways of creating a temporary file
  kCreateUnnamed,  // the unnamed way only, as on a file system without it
  kChangeMode,
  kClose,
  kSync,        // the file's sync
  kSyncFolder,  // the folder's sync after the rename
  kSlowSync,    // not a failure: the sync takes that many milliseconds more, as on a slow disk
  kSlowRename,  // the same for the rename that replaces the output
  kCount
};

// Every later `call` fails with `error` (an errno value); 0 lets it succeed again. Tests only.
void Inject(Call call, int error);

// Every later open of a file of that name takes that many milliseconds more, and cannot be cut
// short, as on a network share that has gone away; 0 ends it. Tests only.
void SlowDownOpening(const char* name, int milliseconds);

// Lifts the fault again when the test's scope ends.
class Injected {
 public:
  Injected(Call call, int error) : call_(call) { Inject(call, error); }
  ~Injected() { Inject(call_, 0); }
  Injected(const Injected&) = delete;
  Injected& operator=(const Injected&) = delete;

 private:
  Call call_;
};

}  // namespace kolvarin::platform::faults
