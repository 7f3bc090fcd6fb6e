// What the main window offers for each conversion method: its entry in the list and its save
// dialog, as designed.
#include <gtest/gtest.h>

#include "MethodDesigns.h"

namespace kolvarin {
namespace {

TEST(MethodDesignsTest, EachMethodHasItsSaveDialogAndItsEntryInTheList) {
  const ConversionMethod* csv = FindConversionMethod("sas->csv");
  const ConversionMethod* spss = FindConversionMethod("sas->spss");
  ASSERT_TRUE(csv && spss);
  EXPECT_EQ(SaveDialogDesignFor(*csv).filter, "csvファイル(*.csv)|*.csv");
  EXPECT_EQ(SaveDialogDesignFor(*spss).filter, "タブ区切りファイル(*.dat)|*.dat");
  // The save dialog's default extension is the main window's, the same for both.
  EXPECT_EQ(SaveDialogDesignFor(*csv).defaultExtension, "csv");
  EXPECT_EQ(SaveDialogDesignFor(*spss).defaultExtension, "csv");
  EXPECT_EQ(kMethodListItems, "sas->csv\nsas->spss");
}

}  // namespace
}  // namespace kolvarin
