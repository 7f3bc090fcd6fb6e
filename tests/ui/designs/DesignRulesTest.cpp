// What both backends make of the designs: the tab order, a list's items, a label's growth and the
// controls a job disables, against the windows as they are meant to be.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "DesignRules.h"
#include "FormDesign.h"

namespace kolvarin {
namespace {

std::vector<std::string_view> NamesOf(const FormDesign& form, const std::vector<std::size_t>& at) {
  std::vector<std::string_view> names;
  for (const std::size_t i : at) names.push_back(form.components[i].name);
  return names;
}

const ComponentDesign& Named(const FormDesign& form, std::string_view name) {
  for (const ComponentDesign& component : form.components) {
    if (component.name == name) return component;
  }
  throw std::out_of_range(std::string(name));
}

TEST(DesignRulesTest, TabGoesThroughWhatTakesTheKeyboardInTabOrder) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(NamesOf(Form1Design(), TabStops(Form1Design())),
            (Names{"Edit1", "Edit2", "Button1", "Button2", "Button3", "Button4", "ComboBox1"}));
  // The About box's panel has tab order 0 but takes no keys.
  EXPECT_EQ(NamesOf(AboutBoxDesign(), TabStops(AboutBoxDesign())), Names{"OKButton"});
  EXPECT_EQ(NamesOf(ProgressWindowDesign(), TabStops(ProgressWindowDesign())),
            Names{"CancelButton"});
}

TEST(DesignRulesTest, TheMethodListHoldsBothMethodsInOrder) {
  EXPECT_EQ(ListItems(Named(Form1Design(), "ComboBox1")),
            (std::vector<std::string_view>{"sas->csv", "sas->spss"}));
  ComponentDesign combo{};
  EXPECT_TRUE(ListItems(combo).empty());
  combo.text = "a\n\nb";
  EXPECT_EQ(ListItems(combo), (std::vector<std::string_view>{"a", "", "b"}));
}

TEST(DesignRulesTest, ALabelGrowsToItsTextAndNeverShrinks) {
  struct Case {
    Extent designed, text, expected;
  };
  const Case cases[] = {
      {{96, 12}, {90, 11}, {96, 12}},    // the text fits
      {{96, 12}, {104, 12}, {104, 12}},  // a wider face
      {{48, 12}, {40, 15}, {48, 15}},    // a taller one
      {{48, 18}, {60, 22}, {60, 22}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelExtent(c.designed, c.text), c.expected) << c.text.width << "x" << c.text.height;
  }
}

TEST(DesignRulesTest, AJobDisablesEveryControlOfTheMainWindowButTheLabels) {
  EXPECT_EQ(std::vector<std::string_view>(std::begin(form1::kBusyControls),
                                          std::end(form1::kBusyControls)),
            (std::vector<std::string_view>{"Edit1", "Edit2", "Button1", "Button2", "Button3",
                                           "Button4", "ComboBox1"}));
}

}  // namespace
}  // namespace kolvarin
