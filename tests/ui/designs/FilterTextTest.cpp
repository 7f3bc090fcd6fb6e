// A dialog's filter "text|pattern|text|pattern", read as each toolkit's dialog is given it.
#include <gtest/gtest.h>

#include "FilterText.h"

namespace kolvarin {
namespace {

using Patterns = std::vector<std::string>;

// The filter is read in pairs. Its seven fields here make three entries, and the seventh, "odd",
// is dropped for want of a partner.
TEST(FilterTextTest, SplitsIntoTextsAndPatterns) {
  const std::vector<FilterEntry> entries =
      ParseFilter("SASデータファイル(*.dat)|*.dat|すべてのファイル(*.*)|*.*|two| *.a ;*.b;|odd");
  ASSERT_EQ(entries.size(), 3u) << "a text with no pattern after it is no entry";
  EXPECT_EQ(entries[0].text, "SASデータファイル(*.dat)");
  EXPECT_EQ(entries[0].patterns, Patterns{"*.dat"});
  EXPECT_EQ(entries[1].text, "すべてのファイル(*.*)");
  EXPECT_EQ(entries[1].patterns, Patterns{"*.*"});
  // The pattern field " *.a ;*.b;" is cut at its semicolons, blanks around a piece go, and the
  // empty piece after the last semicolon gives no pattern.
  EXPECT_EQ(entries[2].patterns, (Patterns{"*.a", "*.b"}));
  EXPECT_TRUE(ParseFilter("").empty());
  EXPECT_TRUE(ParseFilter("odd").empty());
  // The bar alone makes the pair: "empty|" is an entry with no patterns, where "odd" is none.
  ASSERT_EQ(ParseFilter("empty|").size(), 1u);
  EXPECT_TRUE(ParseFilter("empty|").front().patterns.empty());
}

TEST(FilterTextTest, AnEntryNamesItsKindAndExtension) {
  struct Case {
    FilterEntry entry;
    std::string kind, extension;
  };
  // The kind loses a closing parenthesis group and the blank before it, unless nothing would be
  // left, as with "(*.x)". The extension comes from the first pattern only, and is empty for a
  // wildcard in it or no leading "*.".
  const Case cases[] = {
      {{"SASデータファイル(*.dat)", {"*.dat"}}, "SASデータファイル", "dat"},
      {{"csvファイル (*.csv)", {"*.csv", "*.txt"}}, "csvファイル", "csv"},
      {{"すべてのファイル(*.*)", {"*.*"}}, "すべてのファイル", ""},
      {{"plain", {"*.d?t"}}, "plain", ""},
      {{"(*.x)", {"data.x"}}, "(*.x)", ""},
      {{"none", {}}, "none", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf(c.entry), c.kind) << c.entry.text;
    EXPECT_EQ(ExtensionOf(c.entry), c.extension) << c.entry.text;
  }
}

}  // namespace
}  // namespace kolvarin
