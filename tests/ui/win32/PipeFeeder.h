#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kolvarin::test {

// A named pipe that a thread of its own feeds with `piece` again and again, pausing after each,
// until its reader goes or it is destroyed: a slow source on any machine, as a FIFO is on Linux.
// With `times` 0 it gives one piece and then holds the pipe open without writing more.
class PipeFeeder {
 public:
  PipeFeeder(std::string piece, std::chrono::milliseconds pause, int times)
      : name_(L"\\\\.\\pipe\\kolvarin-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
              std::to_wstring(++count_)),
        pipe_(::CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 64 * 1024, 0, 0, nullptr)),
        thread_([this, piece = std::move(piece), pause, times] { Feed(piece, pause, times); }) {}
  ~PipeFeeder() {
    stop_ = true;
    // A reader that never came would leave the thread waiting to connect.
    const HANDLE client =
        ::CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    thread_.join();
    if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
    if (pipe_ != INVALID_HANDLE_VALUE) ::CloseHandle(pipe_);
  }
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;

  // The path a reader opens, UTF-16 and UTF-8.
  const std::wstring& Name() const { return name_; }
  std::string Utf8Name() const { return std::string(name_.begin(), name_.end()); }

 private:
  void Feed(const std::string& piece, std::chrono::milliseconds pause, int times) {
    if (!::ConnectNamedPipe(pipe_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
    for (int i = 0; !stop_ && (i < times || i == 0); ++i) {
      DWORD written = 0;
      if (!::WriteFile(pipe_, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)) {
        return;
      }
      std::this_thread::sleep_for(pause);
    }
    while (times == 0 && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The reader still gets what the pipe holds, and then the end of the data.
    ::CloseHandle(pipe_.exchange(INVALID_HANDLE_VALUE));
  }

  static inline std::atomic<int> count_{0};
  std::wstring name_;
  std::atomic<HANDLE> pipe_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kolvarin::test
