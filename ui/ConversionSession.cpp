/*
 * Paces a window through a conversion and passes on the wish to stop. Report reads pacing_ and so
 * may run only between Start and Finish.
 */
#include "ConversionSession.h"

namespace kolvarin {

void ConversionSession::Start() {
  pacing_.emplace();
  progressShown_ = false;
  stopAsked_ = false;
}

void ConversionSession::Finish() { pacing_.reset(); }

bool ConversionSession::Report(Window& window, std::uint64_t bytesRead, std::int64_t totalBytes) {
  if (pacing_->TimeToHandleEvents()) {
    if (!progressShown_ && pacing_->TimeToShowProgress()) {
      window.OpenProgressWindow();
      progressShown_ = true;
    }
    if (progressShown_) window.ShowProgress(bytesRead, totalBytes);
    // A close handled here may call DeferClose, so stopAsked_ is read only afterwards.
    window.HandleWaitingEvents();
  }
  return !stopAsked_ && !(progressShown_ && window.StopAskedInProgressWindow());
}

bool ConversionSession::DeferClose() {
  if (!Running()) return false;
  stopAsked_ = true;
  closeDeferred_ = true;
  return true;
}

// Start leaves closeDeferred_ as it is; only this call clears it.
bool ConversionSession::TakeDeferredClose() {
  const bool close = closeDeferred_;
  closeDeferred_ = false;
  return close;
}

}  // namespace kolvarin
