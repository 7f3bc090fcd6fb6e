#include "PlainModel.h"

#include <vector>

namespace kolvarin::model {

std::string ReadRules(std::string_view fileBytes) {
  std::string text;
  for (const char byte : fileBytes) {
    if (byte == '\x1a') break;
    if (byte != '\r') text += byte;
  }
  return text;
}

std::string WriteRules(std::string_view text) {
  std::string file;
  for (const char byte : text) {
    if (byte == '\n') file += '\r';
    file += byte;
  }
  return file;
}

std::string Convert(std::string_view dataFile, std::string_view definitionFile, char separator) {
  // The layout: one field per byte of the first line (at most 255 bytes, LF included), up to a NUL.
  const std::string definition = ReadRules(definitionFile);
  std::vector<int> widths;
  for (const char byte : definition) {
    if (byte == '\0' || widths.size() == 255) break;
    widths.push_back(byte >= '0' && byte <= '9' ? byte - '0' : 0);
    if (byte == '\n') break;
  }

  const std::string data = ReadRules(dataFile);
  std::string text;
  std::size_t at = 0;
  while (at < data.size()) {
    for (const int width : widths) {
      // A field is `width` bytes, or fewer when a LF or the end of the data comes first.
      for (int taken = 0; taken < width && at < data.size(); ++taken) {
        const char byte = data[at++];
        if (byte != ' ' && byte != '.') text += byte;
        if (byte == '\n') break;
      }
      text += separator;
    }
    if (at < data.size()) ++at;  // the byte that ends the record
    text += '\n';
  }
  return WriteRules(text);
}

}  // namespace kolvarin::model
