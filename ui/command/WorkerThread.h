#pragma once

#include <functional>

namespace kolvarin {

// Runs `run` on a new thread that no one joins: it ends with `run`, or with the process. Throws
// std::system_error when no thread can be had. An exception out of `run` ends the program.
void StartWorkerThread(std::function<void()> run);

}  // namespace kolvarin
