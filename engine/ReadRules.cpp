/*
 * Strips a block's CRs and cuts it at the end marker, by vector code where kVectorPaths allows,
 * else byte by byte.
 */
#include "ReadRules.h"

#include "VectorPaths.h"

namespace kolvarin {

std::size_t ApplyReadRulesByteByByte(const char* from, std::size_t size, char* to, std::size_t out,
                                     bool& ended) {
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = from[i];
    if (byte == kEndMarker) {
      // Only ever set, never cleared, so it must start out false.
      ended = true;
      break;
    }
    if (byte != kCarriageReturn) to[out++] = byte;
  }
  return out;
}

std::size_t ApplyReadRules(const char* from, std::size_t size, char* to, bool& ended) {
  if constexpr (kVectorPaths) return ApplyReadRulesVector(from, size, to, ended);
  return ApplyReadRulesByteByByte(from, size, to, 0, ended);
}

}  // namespace kolvarin
