#pragma once

#include <string>
#include <string_view>

// A deliberately plain statement of the conversion rules over whole buffers, to check the
// streaming engine against.
namespace kolvarin::model {

// The bytes a reader sees of a file: every CR dropped, nothing from the first Ctrl-Z on.
std::string ReadRules(std::string_view fileBytes);

// The bytes a file holds after `text` was written: every LF stored as CR LF.
std::string WriteRules(std::string_view text);

// The output file for the given data and definition files.
std::string Convert(std::string_view dataFile, std::string_view definitionFile, char separator);

}  // namespace kolvarin::model
