#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "FormDesign.h"

// What every backend makes of a design the same way, decided here once.
namespace kolvarin {

// A combo box's items, in the order the list shows them.
std::vector<std::string_view> ListItems(const ComponentDesign& combo);

// The window's own components Tab stops at, in their tab order, as indexes of the design's
// components: only what takes the keyboard (edits, buttons, combo boxes).
std::vector<std::size_t> TabStops(const FormDesign& form);

// A label grows to its text, so that a wider substitute face never cuts it short, and never
// shrinks below its design.
struct Extent {
  int width, height;
  bool operator==(const Extent&) const = default;
};
Extent LabelExtent(Extent designed, Extent text);

}  // namespace kolvarin
