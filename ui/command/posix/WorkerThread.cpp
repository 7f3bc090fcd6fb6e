/*
 * Starts a detached std::thread that owns the moved callable.
 */
#include "WorkerThread.h"

#include <thread>
#include <utility>

namespace kolvarin {

void StartWorkerThread(std::function<void()> run) { std::thread(std::move(run)).detach(); }

}  // namespace kolvarin
