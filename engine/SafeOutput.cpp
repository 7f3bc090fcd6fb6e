#include "SafeOutput.h"

#include <new>
#include <random>
#include <utility>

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

}  // namespace

SafeOutput::SafeOutput(std::unique_ptr<TextStream> stream, std::string target,
                       std::string temporary)
    : stream_(std::move(stream)),
      targetPath_(std::move(target)),
      temporaryPath_(std::move(temporary)),
      state_(temporaryPath_.empty() ? State::kInPlace : State::kPending) {}

SafeOutput::~SafeOutput() { Close(); }

std::unique_ptr<SafeOutput> SafeOutput::InPlace(const std::string& path) {
  auto stream = TextStream::OpenWrite(path);
  if (!stream) return nullptr;
  return std::unique_ptr<SafeOutput>(new (std::nothrow) SafeOutput(std::move(stream), path, {}));
}

std::unique_ptr<SafeOutput> SafeOutput::Open(const std::string& path) {
  const std::string target = platform::FollowLinks(path);
  const std::string name = platform::NameOf(target);
  const platform::PathFacts facts = platform::Inspect(target);
  switch (facts.kind) {
    case platform::PathKind::kDirectory:
    case platform::PathKind::kUnreachable:
      return nullptr;
    case platform::PathKind::kOther:
      return InPlace(target);
    case platform::PathKind::kRegular:
      // A rename would replace a file we may not write, or cut it off from its other names.
      if (!platform::CanWriteExisting(target)) return nullptr;
      if (facts.links > 1) return InPlace(target);
      break;
    case platform::PathKind::kMissing:
      if (name.empty()) return nullptr;
      break;
  }

  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string temporary = platform::SiblingPath(target, TemporaryName(name, random));
    const platform::FileHandle file = platform::CreateExclusively(temporary);
    if (file == platform::kNoFile) {
      if (platform::Inspect(temporary).kind == platform::PathKind::kMissing) break;
      continue;  // that name is taken
    }
    if (facts.kind == platform::PathKind::kRegular) platform::CopyPermissions(target, file);
    auto stream = TextStream::WriteTo(file);
    std::unique_ptr<SafeOutput> output;
    if (stream) output.reset(new (std::nothrow) SafeOutput(std::move(stream), target, temporary));
    if (!output) platform::RemoveFile(temporary);
    return output;
  }
  // No file can be made beside the output (a folder we may not write, say): a file that may be
  // written is written in place, and a new one fails here as it would have.
  return InPlace(target);
}

bool SafeOutput::Commit() {
  switch (state_) {
    case State::kInPlace:
      return stream_->Flush();
    case State::kCommitted:
      return true;
    case State::kDiscarded:
      return false;
    case State::kPending:
      break;
  }
  if (!stream_->Sync() || !platform::RenameOver(temporaryPath_, targetPath_)) {
    Discard();
    return false;
  }
  state_ = State::kCommitted;
  platform::SyncFolderOf(targetPath_);
  return true;
}

void SafeOutput::Discard() {
  if (state_ != State::kPending) return;
  platform::RemoveFile(temporaryPath_);
  state_ = State::kDiscarded;
}

void SafeOutput::Close() {
  Discard();
  if (stream_) stream_->Close();
}

}  // namespace kolvarin
