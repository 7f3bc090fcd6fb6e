/*
 * Turns a definition line into field widths: "3a2" gives 3, 0 and 2.
 */
#include "FieldLayout.h"

namespace kolvarin {

FieldLayout FieldLayout::FromDefinitionLine(const char* line) {
  FieldLayout layout;
  for (; layout.count < kMaxFields && line[layout.count] != '\0'; ++layout.count) {
    const char byte = line[layout.count];
    layout.widths[layout.count] = byte >= '0' && byte <= '9' ? byte - '0' : 0;
  }
  return layout;
}

}  // namespace kolvarin
