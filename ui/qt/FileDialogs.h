#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <vector>

namespace kolvarin {

// One entry of a filter string "text|pattern|text|pattern": the text shown and its patterns.
struct FilterEntry {
  QString text;
  QStringList patterns;
};
std::vector<FilterEntry> ParseFilter(const QString& filter);

// An open or save dialog, set up before Execute and read after it. Qt's own dialog serves on
// every platform, so that these rules hold everywhere: the filter texts are shown as they
// stand, nothing is asked before returning, and a name that names no file is accepted. It starts
// in the folder of FileName, or else InitialDir, or else the folder last chosen from in this run,
// or else the home folder; nothing of that is kept after the program ends.
class TFileDialog {
 public:
  QString Filter;       // "text|pattern|text|pattern"
  QString FileName;     // proposed when the dialog opens; the full path chosen afterwards
  int FilterIndex = 1;  // the entry shown, from 1; after a confirmed dialog, the one ended on
  QString DefaultExt;   // added to a typed name that has no extension
  QString InitialDir;   // where the dialog starts when FileName names no file

  // Runs the modal dialog; true when the user confirmed a file name. A cancel changes nothing.
  bool Execute();

 protected:
  explicit TFileDialog(QFileDialog::AcceptMode mode) : mode_(mode) {}

 private:
  QFileDialog::AcceptMode mode_;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(QFileDialog::AcceptOpen) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(QFileDialog::AcceptSave) {}
};

}  // namespace kolvarin
