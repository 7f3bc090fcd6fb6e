#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "FileHandles.h"
#include "TextStream.h"

namespace kolvarin {

// An output file written so that a failure never costs the file it was to replace. The bytes go
// to a private temporary file in the output's own folder: unnamed where the system allows it,
// otherwise hidden (on Windows also removed by the system should the program die). It takes the
// output's place in one rename once every byte is on the disk. Where a rename would change what
// the user chose (a device, a FIFO, a file with several names) or the folder may not be written,
// the file is written in place instead, as an ordinary stream would.
class SafeOutput {
 public:
  // nullptr when the output cannot be written: a missing folder, a folder, a file that may not be
  // written or that another program holds, a temporary file that cannot be made (a full disk, say).
  // Nothing is created or changed then.
  // A FIFO waits for its reader until `stop` is set, and then counts as not written.
  static std::unique_ptr<SafeOutput> Open(const std::string& path,
                                          const std::atomic<bool>* stop = nullptr);

  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;
  ~SafeOutput();  // discards what was not committed, and closes

  TextStream& Stream() { return *stream_; }
  bool ReplacesByRename() const { return state_ != State::kInPlace; }

  // Makes the output hold every byte written and closes it: flushes, syncs, gives the new file the
  // old one's rights (mode, owner, ACL, extended attributes; until then it is its owner's alone),
  // names, renames, syncs the folder. False when any step failed, the close included; a replaced
  // output then holds what it held before, and the temporary file is gone, except after a failed
  // folder sync, when it holds the new output, which is not known to be on the disk. `mayReplace`,
  // when given, is asked right before the step that cannot be undone (the rename, or the last flush
  // of an output written in place): false gives up there as Discard does.
  using MayReplace = std::function<bool()>;
  bool Commit(const MayReplace& mayReplace = nullptr);
  // Gives up: the temporary file is removed and the output keeps what it held.
  void Discard();
  // Closes the stream; an uncommitted replacement is discarded first.
  void Close();

  // The temporary files' names start with this, after a dot and the output's own name.
  static constexpr char kTemporaryTag[] = ".kolvarin-";

 private:
  enum class State { kInPlace, kPending, kCommitted, kDiscarded };
  explicit SafeOutput(std::unique_ptr<TextStream> stream);
  static std::unique_ptr<SafeOutput> InPlace(const std::string& path,
                                             const std::atomic<bool>* stop);
  bool Publish(const MayReplace& mayReplace);
  // Closes the folder and the old file, held no longer once the output is replaced or given up.
  void LetGo();

  std::unique_ptr<TextStream> stream_;
  platform::Place place_;      // where the output is replaced: its folder, held, and its name there
  bool replacing_ = false;     // an old output is there, whose rights the new one takes
  platform::OwnedFile model_;  // that file, held since the output was opened (Linux)
  platform::FileIdentity modelIdentity_;  // which file that was
  std::string temporaryName_;  // empty while the temporary file has no name, and in place
  State state_ = State::kInPlace;
};

}  // namespace kolvarin
