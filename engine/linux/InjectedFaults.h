#pragma once

#include <string>

namespace kolvarin::platform::faults {

// Calls of the file seam that tests make fail as a sick disk or a full file system would.
enum class Call {
  kCreate,         // both ways of creating a temporary file
  kCreateUnnamed,  // the unnamed way only, as on a file system without it
  kChangeMode,
  kListAttributes,  // reading the names of the old output's extended attributes
  kSetAttribute,    // giving the new output one of them (its ACL among them)
  kClose,
  kSync,        // the file's sync
  kSyncFolder,  // the folder's sync after the rename
  kSlowSync,    // not a failure: the sync takes that many milliseconds more, as on a slow disk
  kSlowRename,  // the same for the rename that replaces the output
  kCount
};

// What the file seam asks before its calls. Test builds answer from what a test injected
// (InjectedFaults.cpp); the program is linked with answers that are always no (NoFaults.cpp).
bool Faulted(Call call);                      // true, with errno set, when the call is to fail
int DelayOf(Call call);                       // the milliseconds a slow call takes more
int DelayOfOpening(const std::string& name);  // the same for opening a file of that name

// Test builds only. Every later `call` fails with `error` (an errno value), or for the slow ones
// takes that many milliseconds more; 0 lets it succeed again.
void Inject(Call call, int error);
// Every later open of a file of that name takes that many milliseconds more, and cannot be cut
// short, as on a network share that has gone away; 0 ends it.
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
