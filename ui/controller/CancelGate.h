#pragma once

namespace kolvarin {

// The progress window's way to stop: "キャンセル", Escape and the close box all ask here. A stop
// asked holds until the job ends; none is taken once the output is being put in place.
class CancelGate {
 public:
  // What the latest display says: whether a stop may still be asked.
  void SetCancellable(bool cancellable) { cancellable_ = cancellable; }
  // A stop asked; false, and nothing asked, once the output is being put in place.
  bool Ask() {
    if (!cancellable_) return false;
    stopAsked_ = true;
    return true;
  }
  bool StopAsked() const { return stopAsked_; }
  // Whether the window's Cancel button is enabled.
  bool CancelEnabled() const { return cancellable_ && !stopAsked_; }

 private:
  bool cancellable_ = true;
  bool stopAsked_ = false;
};

}  // namespace kolvarin
