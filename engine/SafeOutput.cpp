#include "SafeOutput.h"

#include <new>
#include <random>
#include <utility>

#include "PlatformFiles.h"

namespace kolvarin {

namespace {

// Room for the dot, the tag and the random part within the 255 bytes a file name may have.
constexpr std::size_t kLongestKeptName = 200;
constexpr int kRandomLength = 8;
constexpr int kAttempts = 32;

// ".<name>.kolvarin-<random>": hidden, says whose it is and what it stands in for, and is new.
std::string TemporaryName(std::string name, std::random_device& random) {
  if (name.size() > kLongestKeptName) {
    std::size_t cut = kLongestKeptName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    name.resize(cut);
  }
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string result = "." + name + SafeOutput::kTemporaryTag;
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int i = 0; i < kRandomLength; ++i) result += kLetters[pick(random)];
  return result;
}

// Tries fresh random names for a file beside the output named `output` until `attempt` finds one
// free; the name is left in `name`.
template <typename Attempt>
platform::Creation WithFreshName(const std::string& output, std::string& name, Attempt attempt) {
  std::random_device random;
  platform::Creation outcome = platform::Creation::kNameTaken;
  for (int i = 0; i < kAttempts && outcome == platform::Creation::kNameTaken; ++i) {
    name = TemporaryName(output, random);
    outcome = attempt(name);
  }
  return outcome;
}

}  // namespace

SafeOutput::SafeOutput(std::unique_ptr<TextStream> stream) : stream_(std::move(stream)) {}

SafeOutput::~SafeOutput() { Close(); }

std::unique_ptr<SafeOutput> SafeOutput::InPlace(const std::string& path,
                                                const std::atomic<bool>* stop) {
  auto stream = TextStream::OpenWrite(path, stop);
  if (!stream) return nullptr;
  return std::unique_ptr<SafeOutput>(new (std::nothrow) SafeOutput(std::move(stream)));
}

std::unique_ptr<SafeOutput> SafeOutput::Open(const std::string& path,
                                             const std::atomic<bool>* stop) {
  platform::Reached reached = platform::Reach(path);
  platform::Place& place = reached.place;
  const platform::PathFacts& facts = reached.facts;
  switch (facts.kind) {
    case platform::PathKind::kDirectory:
    case platform::PathKind::kUnreachable:
      return nullptr;  // refused as any program's open would be
    case platform::PathKind::kOther:
      return InPlace(place.path, stop);
    case platform::PathKind::kRegular:
      // A rename would replace a file we may not write, or cut it off from its other names.
      if (!platform::CanWriteExisting(place)) return nullptr;
      if (facts.links > 1) return InPlace(place.path, stop);
      break;
    case platform::PathKind::kMissing:
      if (place.name.empty()) return nullptr;
      break;
  }

  // A folder whose names cannot be replaced or removed would keep the temporary file.
  if (!platform::FolderLetsReplace(place)) return InPlace(place.path, stop);
  platform::NewFile created = platform::CreateUnnamedIn(place);
  std::string temporary;
  if (created.outcome == platform::Creation::kUnsupported) {
    WithFreshName(place.name, temporary, [&](const std::string& candidate) {
      created = platform::CreatePrivately(place, candidate);
      return created.outcome;
    });
  }
  switch (created.outcome) {
    case platform::Creation::kCreated:
      break;
    case platform::Creation::kFolderRefuses:
      // No file can be made beside the output: a file that may be written is written in place,
      // and a new one fails here as it would have.
      return InPlace(place.path, stop);
    default:
      // A full disk, no free inode, an I/O error: writing in place would lose the old output.
      return nullptr;
  }

  auto stream = TextStream::WriteTo(created.file);
  std::unique_ptr<SafeOutput> output;
  if (stream) output.reset(new (std::nothrow) SafeOutput(std::move(stream)));
  if (!output) {
    platform::DiscardTemporary(platform::kNoFile, place, temporary);
    return nullptr;
  }
  output->replacing_ = facts.kind == platform::PathKind::kRegular;
  output->modelIdentity_ = facts.identity;
  output->model_ = std::move(reached.model);
  output->place_ = std::move(place);
  output->temporaryName_ = std::move(temporary);
  output->state_ = State::kPending;
  return output;
}

// Gives the whole, synced temporary file the old file's rights and its name, closes it and renames
// it over the target.
bool SafeOutput::Publish(const MayReplace& mayReplace) {
  if (!stream_->Sync()) return false;
  // Until every byte is on the disk no other program reads part of the output: the unnamed file
  // has no name to open it by, the named one is its owner's alone. From here on as open as the
  // file it replaces, and no more, or as a new file there. Synced again, so that the rights are
  // on the disk before the rename is.
  if (replacing_) {
    if (!platform::GivePermissions(stream_->File(), place_, model_.Get(), modelIdentity_)) {
      return false;
    }
  } else if (!temporaryName_.empty()) {
    std::string probe;
    if (WithFreshName(place_.name, probe, [&](const std::string& name) {
          return platform::GiveNewFileRights(stream_->File(), place_, name);
        }) != platform::Creation::kCreated) {
      return false;
    }
  }
  if (!stream_->Sync()) return false;
  if (mayReplace && !mayReplace()) return false;
  if (temporaryName_.empty()) {
    std::string named;
    const platform::Creation outcome = WithFreshName(
        place_.name, named,
        [&](const std::string& name) { return platform::NameFile(stream_->File(), place_, name); });
    if (outcome != platform::Creation::kCreated) return false;
    temporaryName_ = std::move(named);
  }
  if (!platform::PrepareToReplace(stream_->File(), place_,
                                  replacing_ ? &modelIdentity_ : nullptr)) {
    return false;
  }
  const bool closed = stream_->Close();
  return closed && platform::RenameOver(place_, temporaryName_);
}

bool SafeOutput::Commit(const MayReplace& mayReplace) {
  switch (state_) {
    case State::kInPlace: {
      if (mayReplace && !mayReplace()) {
        stream_->Close();
        return false;
      }
      // Only a flush and a close that both succeeded say the bytes reached the file; a regular
      // file's are on the disk too. A device or a FIFO has no disk to wait for.
      const bool flushed = stream_->FileSize() >= 0 ? stream_->Sync() : stream_->Flush();
      const bool closed = stream_->Close();
      return flushed && closed;
    }
    case State::kCommitted:
      return true;
    case State::kDiscarded:
      return false;
    case State::kPending:
      break;
  }
  if (!Publish(mayReplace)) {
    Discard();
    return false;
  }
  state_ = State::kCommitted;
  // The new output has its name, but until the folder is synced a power cut can still undo that:
  // not known to be saved.
  const bool synced = platform::SyncFolder(place_);
  LetGo();
  return synced;
}

void SafeOutput::Discard() {
  if (state_ != State::kPending) return;
  // Nothing buffered is written out: the file goes whole, its name before its close.
  platform::DiscardTemporary(stream_->Abandon(), place_, temporaryName_);
  state_ = State::kDiscarded;
  LetGo();
}

void SafeOutput::LetGo() {
  place_.folder = platform::OwnedFile();
  model_ = platform::OwnedFile();
}

void SafeOutput::Close() {
  Discard();
  if (stream_) stream_->Close();
}

}  // namespace kolvarin
