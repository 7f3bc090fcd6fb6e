#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kolvarin {

// A conversion method: the exact text of its entry in the method list, the separator written
// after every field, and what the save dialog offers for its output.
struct ConversionMethod {
  std::string_view text;
  char separator;
  std::string_view saveFilter;  // "text|pattern"
  std::string_view defaultExtension;
};

// Every method, in the order of the list. The list is made from this table and nothing else.
inline constexpr std::array kConversionMethods{
    ConversionMethod{"sas->csv", ',', "csvファイル(*.csv)|*.csv", "csv"},
    ConversionMethod{"sas->spss", '\t', "タブ区切りファイル(*.dat)|*.dat", "csv"},
};

// The method whose text is exactly `text` (case-sensitive), or nullptr.
const ConversionMethod* FindConversionMethod(std::string_view text);

// The methods' texts one per line, as the list shows them.
namespace detail {
consteval std::size_t MethodListSize() {
  std::size_t size = 0;
  for (const ConversionMethod& method : kConversionMethods) size += method.text.size() + 1;
  return size;
}
struct MethodList {
  char text[MethodListSize()];
};
consteval MethodList JoinMethodTexts() {
  MethodList list{};
  std::size_t at = 0;
  for (const ConversionMethod& method : kConversionMethods) {
    if (at != 0) list.text[at++] = '\n';
    for (const char c : method.text) list.text[at++] = c;
  }
  return list;
}
inline constexpr MethodList kMethodList = JoinMethodTexts();
}  // namespace detail
inline constexpr std::string_view kMethodListItems{detail::kMethodList.text,
                                                   detail::MethodListSize() - 1};

}  // namespace kolvarin
