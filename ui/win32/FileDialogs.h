#pragma once

#include <string>

namespace kolvarin {

// The folder a dialog is given to start in: nullptr, for the system's own choice, when it is empty
// or longer than the dialogs take.
const wchar_t* StartingFolder(const std::wstring& folder);

// An open or save dialog, set up before Execute and read after it: the system's common dialog,
// which shows the filter texts as they stand, asks nothing before returning, and accepts a name
// that names no file. Texts and paths are UTF-8.
class TFileDialog {
 public:
  std::string Filter;      // "text|pattern|text|pattern"
  std::string FileName;    // proposed when the dialog opens; the full path chosen afterwards
  int FilterIndex = 1;     // the entry shown, from 1; after a confirmed dialog, the one ended on
  std::string DefaultExt;  // added to a typed name that has no extension
  std::string InitialDir;  // where the dialog starts when FileName names no file

  // Runs the modal dialog; true when the user confirmed a file name. A cancel changes nothing.
  bool Execute();

 protected:
  explicit TFileDialog(bool save) : save_(save) {}

 private:
  bool save_;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(true) {}
};

}  // namespace kolvarin
