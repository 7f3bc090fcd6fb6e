#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ConversionMethod.h"
#include "MethodDesigns.h"

namespace kolvarin {

// An open or save dialog, set up before Execute and read after it. Texts are UTF-8; paths are the
// bytes the file system gets. Each toolkit's dialog keeps these rules: the filter texts are shown
// as they stand, nothing is asked before returning, and a name that names no file is accepted.
class TFileDialog {
 public:
  std::string Filter;      // "text|pattern|text|pattern"
  std::string FileName;    // proposed when the dialog opens; the full path chosen afterwards
  int FilterIndex = 1;     // the entry shown, from 1; after a confirmed dialog, the one ended on
  std::string DefaultExt;  // added to a typed name that has no extension
  std::string InitialDir;  // where the dialog starts when FileName names no file

  // Runs the toolkit's modal dialog; true when the user confirmed a file name. A cancel changes
  // nothing. Each backend defines it.
  bool Execute();

 protected:
  explicit TFileDialog(bool save) : save_(save) {}
  bool Saves() const { return save_; }

 private:
  bool save_;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(false) {}

  // Offers the files of that filter, starting in `folder` (empty: where the dialog starts by
  // itself) with no name proposed; the path chosen, or nothing when cancelled.
  std::optional<std::string> Choose(std::string_view filter, const std::string& folder) {
    FileName.clear();
    Filter = filter;
    InitialDir = folder;
    if (!Execute()) return std::nullopt;
    return FileName;
  }
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(true) {}

  // The filter and default extension of the method's output.
  void SetFor(const ConversionMethod& method) {
    const SaveDialogDesign& design = SaveDialogDesignFor(method);
    Filter = design.filter;
    DefaultExt = design.defaultExtension;
  }
};

}  // namespace kolvarin
