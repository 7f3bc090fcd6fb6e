#pragma once

#include <cstddef>

#include "EngineSwitches.h"

namespace kolvarin {

// Test builds only: what the engine is told from now on.
namespace test {
void UseStreamBufferSize(std::size_t size);  // 0: the streams' own
void ForceConverterPath(ConverterPath path);
void UsePlainReadRules(bool plain);

// Sets the switches for as long as it lives, then puts every one back to its default.
class Switches {
 public:
  explicit Switches(ConverterPath path, std::size_t bufferSize = 0, bool plainReadRules = false) {
    ForceConverterPath(path);
    UseStreamBufferSize(bufferSize);
    UsePlainReadRules(plainReadRules);
  }
  ~Switches() {
    ForceConverterPath(ConverterPath::kWholeRecords);
    UseStreamBufferSize(0);
    UsePlainReadRules(false);
  }
  Switches(const Switches&) = delete;
  Switches& operator=(const Switches&) = delete;
};
}  // namespace test

}  // namespace kolvarin
