/*
 * Derives list items, keyboard order and label sizes from a form's data, holding no state. The
 * items are views into the design's own text, which must outlive them.
 */
#include "DesignRules.h"

#include <algorithm>
#include <utility>

namespace kolvarin {

std::vector<std::string_view> ListItems(const ComponentDesign& combo) {
  std::vector<std::string_view> items;
  std::string_view rest = combo.text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    items.push_back(rest.substr(0, end));
    // Capped at the size because the last line may have no newline to skip; a trailing newline
    // adds no empty item.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return items;
}

std::vector<std::size_t> TabStops(const FormDesign& form) {
  std::vector<std::pair<int, std::size_t>> stops;
  for (std::size_t i = 0; i < form.components.size(); ++i) {
    const ComponentDesign& component = form.components[i];
    const bool takesKeys = component.kind == ComponentKind::kEdit ||
                           component.kind == ComponentKind::kButton ||
                           component.kind == ComponentKind::kComboBox;
    if (component.tabOrder >= 0 && component.parent.empty() && takesKeys) {
      stops.emplace_back(component.tabOrder, i);
    }
  }
  // Pairs sort by tab order first, then by index, so equal orders keep the design's sequence.
  std::sort(stops.begin(), stops.end());
  std::vector<std::size_t> order;
  for (const auto& stop : stops) order.push_back(stop.second);
  return order;
}

Extent LabelExtent(Extent designed, Extent text) {
  return {std::max(designed.width, text.width), std::max(designed.height, text.height)};
}

}  // namespace kolvarin
