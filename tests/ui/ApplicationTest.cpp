/*
 * Checks what the user sees of an exception and how a file dialog's filter string is taken apart.
 * One test runs a real event loop: it sets up the answer to the message box first, then queues a
 * handler that throws and a later one that ends the loop.
 */
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Application.h"
#include "FileDialogs.h"
#include "ModalDriver.h"
#include "QtPrinting.h"

namespace kolvarin {
namespace {

using testing::WhenModal;

// The last byte decides: "-" (0x2D) lies just below "." (0x2E) and adds nothing, while "/" (0x2F)
// lies just above and gets a full stop, as do the bytes of Japanese text.
TEST(ExceptionTextTest, AddsAFullStopAfterBytesAboveIt) {
  const std::pair<const char*, QString> cases[] = {
      {"", ""},           {"boom", "boom."},     {"boom.", "boom."},
      {"boom!", "boom!"}, {"boom ", "boom "},    {"a-", "a-"},
      {"a/", "a/."},      {"エラー", "エラー."}, {"100%", "100%"}};
  for (const auto& [message, shown] : cases) EXPECT_EQ(ExceptionText(message), shown) << message;
}

TEST(ApplicationTest, ExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    QTest::keyClick(box, Qt::Key_Return);
  });
  bool wentOn = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("ファイルが壊れています"); });
  // Runs only if events are still handled after the throw.
  QTimer::singleShot(50, [&] {
    wentOn = true;
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(text, "ファイルが壊れています.");
  EXPECT_EQ(title, "kolvarin");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(FilterTest, SplitsIntoTextsAndPatterns) {
  // Text and pattern alternate, so the seven parts make three entries; "odd" has no pattern after
  // it and is dropped.
  const std::vector<FilterEntry> entries =
      ParseFilter("SASデータファイル(*.dat)|*.dat|すべてのファイル(*.*)|*.*|two|*.a;*.b|odd");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "SASデータファイル(*.dat)");
  EXPECT_EQ(entries[0].patterns, QStringList{"*.dat"});
  EXPECT_EQ(entries[1].patterns, QStringList{"*"}) << "*.* means every file";
  EXPECT_EQ(entries[2].patterns, (QStringList{"*.a", "*.b"}));
  EXPECT_TRUE(ParseFilter("").empty());
}

}  // namespace
}  // namespace kolvarin
