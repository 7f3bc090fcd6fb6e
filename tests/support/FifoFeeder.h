#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace kolvarin::test {

// Writes `piece` into a FIFO again and again, with a pause after each, from a thread of its own,
// until its reader goes or it is destroyed. A reader that stops early gets the writer EPIPE, not
// a signal.
class FifoFeeder {
 public:
  FifoFeeder(const std::string& fifo, std::string piece, std::chrono::milliseconds pause, int times)
      : previous_(std::signal(SIGPIPE, SIG_IGN)),
        thread_([this, fifo, piece = std::move(piece), pause, times] {
          Feed(fifo, piece, pause, times);
        }) {}
  ~FifoFeeder() {
    stop_ = true;
    thread_.join();
    std::signal(SIGPIPE, previous_);
  }
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;

 private:
  void Feed(const std::string& fifo, const std::string& piece, std::chrono::milliseconds pause,
            int times);

  void (*previous_)(int);
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kolvarin::test
