// The engine's switches in test builds: what a test set.
#include "SettableSwitches.h"

#include <atomic>

namespace kolvarin {

namespace {
std::atomic<std::size_t> bufferSize{0};
std::atomic<ConverterPath> fastestPath{ConverterPath::kWholeRecords};
std::atomic<bool> plainReadRules{false};
}  // namespace

namespace switches {
std::size_t StreamBufferSize() { return bufferSize.load(std::memory_order_relaxed); }
ConverterPath FastestConverterPath() { return fastestPath.load(std::memory_order_relaxed); }
bool PlainReadRules() { return plainReadRules.load(std::memory_order_relaxed); }
}  // namespace switches

namespace test {
void UseStreamBufferSize(std::size_t size) { bufferSize = size; }
void ForceConverterPath(ConverterPath path) { fastestPath = path; }
void UsePlainReadRules(bool plain) { plainReadRules = plain; }
}  // namespace test

}  // namespace kolvarin
