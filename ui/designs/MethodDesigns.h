#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "ConversionMethod.h"

namespace kolvarin {

// What the save dialog offers for a method's output.
struct SaveDialogDesign {
  std::string_view method;  // the method's text
  std::string_view filter;  // "text|pattern"
  std::string_view defaultExtension;
};

// One for each method, in the methods' order. The default extension is the main window's, the
// same for both.
inline constexpr std::array<SaveDialogDesign, kConversionMethods.size()> kSaveDialogDesigns{{
    {"sas->csv", "csvファイル(*.csv)|*.csv", "csv"},
    {"sas->spss", "タブ区切りファイル(*.dat)|*.dat", "csv"},
}};

const SaveDialogDesign& SaveDialogDesignFor(const ConversionMethod& method);

// The methods' texts one per line, as the method list shows them; the list is made from the
// methods and nothing else.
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
consteval bool EachMethodHasItsSaveDialog() {
  for (std::size_t i = 0; i < kConversionMethods.size(); ++i) {
    if (kSaveDialogDesigns[i].method != kConversionMethods[i].text) return false;
  }
  return true;
}
static_assert(EachMethodHasItsSaveDialog());
}  // namespace detail
inline constexpr std::string_view kMethodListItems{detail::kMethodList.text,
                                                   detail::MethodListSize() - 1};

}  // namespace kolvarin
