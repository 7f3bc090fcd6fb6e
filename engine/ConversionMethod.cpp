/*
 * Finds a method by its text; the pointer returned goes into kConversionMethods and needs no
 * freeing.
 */
#include "ConversionMethod.h"

namespace kolvarin {

const ConversionMethod* FindConversionMethod(std::string_view text) {
  for (const ConversionMethod& method : kConversionMethods) {
    if (method.text == text) return &method;
  }
  return nullptr;
}

}  // namespace kolvarin
