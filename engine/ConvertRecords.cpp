#include "ConvertRecords.h"

#include "BufferedFields.h"
#include "FieldLayout.h"
#include "VectorPaths.h"
#include "WholeRecords.h"

namespace kolvarin {

namespace {

// One field, byte by byte through the stream interface: this defines the conversion; the whole
// record and field paths must give the same bytes.
void ConvertField(TextStream& data, TextStream& output, int width, char separator) {
  char field[256];
  const int taken = data.GetString(field, width + 1);
  for (int k = 0; k < taken; ++k) {
    if (field[k] != ' ' && field[k] != '.') output.PutChar(field[k]);
  }
  output.PutChar(separator);
}

// Every record, whole records first where `wholeRecords` takes them (it returns where it left the
// record, as WholeRecords::Convert does), the rest field by field.
template <typename WholeRecordsStep>
void ConvertEach(TextStream& data, TextStream& output, const FieldLayout& layout, char separator,
                 WholeRecordsStep wholeRecords) {
  // Once the output has failed, the rest of the data would be converted for nothing.
  while (!output.WriteFailed() && !data.AtEnd()) {
    std::size_t next = wholeRecords();
    if (next == WholeRecords::kWholeRecord) continue;
    while (next < layout.count) {
      if constexpr (kVectorPaths)
        next = ConvertBufferedFields(data, output, layout, next, separator);
      if (next < layout.count) ConvertField(data, output, layout.widths[next++], separator);
    }
    data.GetChar();  // the byte that ends the record
    output.PutChar('\n');
  }
}

}  // namespace

ConvertStatus ConvertRecords(TextStream& data, TextStream& output, TextStream& definition,
                             char separator) {
  char definitionLine[256] = {};
  definition.GetString(definitionLine, sizeof definitionLine);
  const FieldLayout layout = FieldLayout::FromDefinitionLine(definitionLine);

  if constexpr (kVectorPaths) {
    WholeRecords wholeRecords(layout, separator);
    ConvertEach(data, output, layout, separator,
                [&] { return wholeRecords.Convert(data, output); });
  } else {
    ConvertEach(data, output, layout, separator, [] { return std::size_t{0}; });
  }

  if (data.Stopped() || definition.Stopped() || output.Stopped()) return kConvertStopped;
  if (data.ReadFailed() || definition.ReadFailed()) return kConvertReadFailed;
  if (output.WriteFailed()) return kConvertWriteFailed;
  return kConvertSucceeded;
}

}  // namespace kolvarin
