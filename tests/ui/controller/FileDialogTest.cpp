// What the main window's two dialogs are set up with before they run, whatever toolkit runs them.
// The toolkit's dialog is stood in for here by one that records what it was given.
#include <gtest/gtest.h>

#include "FileDialog.h"
#include "FormDesign.h"

namespace kolvarin {

namespace {
struct Given {
  std::string filter, fileName, defaultExt, initialDir;
};
Given given;
bool confirms = false;
std::string chosen;
}  // namespace

bool TFileDialog::Execute() {
  given = {Filter, FileName, DefaultExt, InitialDir};
  if (confirms) FileName = chosen;
  return confirms;
}

namespace {

TEST(FileDialogTest, TheOpenDialogProposesNoNameAndStartsInTheFolderGiven) {
  TOpenDialog dialog;
  dialog.FileName = "/old/choice.dat";
  confirms = true;
  chosen = "/data/survey.dat";
  EXPECT_EQ(dialog.Choose(form1::kDataFileFilter, "/data"), "/data/survey.dat");
  EXPECT_EQ(given.filter, form1::kDataFileFilter);
  EXPECT_EQ(given.fileName, "");
  EXPECT_EQ(given.initialDir, "/data");

  confirms = false;
  EXPECT_EQ(dialog.Choose(form1::kDefinitionFileFilter, ""), std::nullopt) << "cancelled";
  EXPECT_EQ(given.filter, form1::kDefinitionFileFilter);
  EXPECT_EQ(given.fileName, "") << "the last choice is not proposed again";
}

TEST(FileDialogTest, TheSaveDialogOffersTheMethodsOutput) {
  TSaveDialog dialog;
  dialog.FileName = "/out/last.csv";
  dialog.SetFor(*FindConversionMethod("sas->spss"));
  confirms = false;
  dialog.Execute();
  EXPECT_EQ(given.filter, "タブ区切りファイル(*.dat)|*.dat");
  EXPECT_EQ(given.defaultExt, "csv");
  EXPECT_EQ(given.fileName, "/out/last.csv") << "the name last saved to is proposed again";
  dialog.SetFor(*FindConversionMethod("sas->csv"));
  dialog.Execute();
  EXPECT_EQ(given.filter, "csvファイル(*.csv)|*.csv");
}

}  // namespace
}  // namespace kolvarin
