#pragma once

#include <string>
#include <string_view>

#include "ConversionMethod.h"

namespace kolvarin {

// What the convert command sees of the main window: the inputs chosen, the save dialog and the
// message box. Paths are the bytes the file system gets; texts are UTF-8. None of them touches a
// file.
class CommandPort {
 public:
  // The method list, and the two edits with the files chosen.
  virtual std::string MethodText() const = 0;  // the selected method, or empty
  virtual std::string DataFilePath() const = 0;
  virtual std::string DefinitionFilePath() const = 0;

  // The save dialog's filter (and default extension) for the method, set before it runs.
  virtual void SetSaveDialogFor(const ConversionMethod& method) = 0;
  virtual bool RunSaveDialog() = 0;  // true when the user confirmed a file name
  virtual std::string SavePath() const = 0;
  virtual void ShowMessage(std::string_view text) = 0;  // modal; returns once dismissed

 protected:
  ~CommandPort() = default;
};

}  // namespace kolvarin
