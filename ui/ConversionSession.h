#pragma once

#include <cstdint>
#include <optional>

#include "ProgressPacing.h"

namespace kolvarin {

// The main window's side of a conversion that runs on its own thread: now and then the window
// handles the events that have come in, after a while it shows the progress, and closing the
// window meanwhile stops the conversion, silences its message and closes the window after it.
class ConversionSession {
 public:
  // What the window does for the session.
  class Window {
   public:
    virtual void OpenProgressWindow() = 0;
    virtual void ShowProgress(std::uint64_t done, std::int64_t total) = 0;
    virtual bool StopAskedInProgressWindow() const = 0;
    virtual void HandleWaitingEvents() = 0;

   protected:
    ~Window() = default;
  };

  void Start();
  void Finish();
  bool Running() const { return pacing_.has_value(); }

  // The data read so far, against the file's size; false when the conversion is to stop.
  bool Report(Window& window, std::uint64_t bytesRead, std::int64_t totalBytes);

  // The window is asked to close: false when it may close now, true when the close waits for the
  // conversion to stop.
  bool DeferClose();
  // Whether the user is leaving and wants no message.
  bool Leaving() const { return closeDeferred_; }
  // After the conversion command: true, once, when the window is to close now.
  bool TakeDeferredClose();

 private:
  std::optional<ProgressPacing> pacing_;
  bool progressShown_ = false;
  bool stopAsked_ = false;
  bool closeDeferred_ = false;
};

}  // namespace kolvarin
