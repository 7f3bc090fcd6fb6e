#pragma once

#include <array>
#include <string_view>

namespace kolvarin {

// A conversion method: the exact text of its entry in the method list, and the separator written
// after every field.
struct ConversionMethod {
  std::string_view text;
  char separator;
};

// Every method, in the order of the list.
inline constexpr std::array kConversionMethods{
    ConversionMethod{"sas->csv", ','},
    ConversionMethod{"sas->spss", '\t'},
};

// The method whose text is exactly `text` (case-sensitive), or nullptr.
const ConversionMethod* FindConversionMethod(std::string_view text);

}  // namespace kolvarin
