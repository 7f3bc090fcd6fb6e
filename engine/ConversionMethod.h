#pragma once

#include <string_view>

namespace kolvarin {

// A conversion method, named by the exact text of the method list.
struct ConversionMethod {
  std::string_view text;
  char separator;
};

inline constexpr ConversionMethod kSasToCsv{"sas->csv", ','};
inline constexpr ConversionMethod kSasToSpss{"sas->spss", '\t'};

// The method whose text is exactly `text` (case-sensitive), or nullptr.
const ConversionMethod* FindConversionMethod(std::string_view text);

}  // namespace kolvarin
