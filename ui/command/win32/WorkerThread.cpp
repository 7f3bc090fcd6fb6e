#include "WorkerThread.h"

#include <windows.h>

#include <process.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace kolvarin {

namespace {
unsigned __stdcall Enter(void* start) noexcept {
  const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(start));
  (*run)();  // noexcept: what it throws ends the program, as from any thread of ours
  return 0;
}
}  // namespace

// The C runtime's own thread start, not std::thread: a detached std::thread of the posix thread
// library under mingw-w64 was seen never to run its body, about one start in 200 under wine on
// busy cores, leaving the job unfinished for ever.
void StartWorkerThread(std::function<void()> run) {
  auto start = std::make_unique<std::function<void()>>(std::move(run));
  const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, &Enter, start.get(), 0, nullptr);
  if (thread == 0) throw std::system_error(errno, std::generic_category(), "no thread to be had");
  start.release();  // the thread's now
  ::CloseHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace kolvarin
