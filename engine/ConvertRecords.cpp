#include "ConvertRecords.h"

#include "FieldLayout.h"

namespace kolvarin {

ConvertStatus ConvertRecords(TextStream& data, TextStream& output, TextStream& definition,
                             char separator) {
  char definitionLine[256] = {};
  definition.GetString(definitionLine, sizeof definitionLine);
  const FieldLayout layout = FieldLayout::FromDefinitionLine(definitionLine);

  char field[256];
  while (!data.AtEnd()) {
    for (std::size_t i = 0; i < layout.count; ++i) {
      const int taken = data.GetString(field, layout.widths[i] + 1);
      for (int k = 0; k < taken; ++k) {
        if (field[k] != ' ' && field[k] != '.') output.PutChar(field[k]);
      }
      output.PutChar(separator);
    }
    data.GetChar();  // the byte that ends the record
    output.PutChar('\n');
  }

  if (data.ReadFailed() || definition.ReadFailed()) return kConvertReadFailed;
  if (output.WriteFailed()) return kConvertWriteFailed;
  return kConvertSucceeded;
}

}  // namespace kolvarin
