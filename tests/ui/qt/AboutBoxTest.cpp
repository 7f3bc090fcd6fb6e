/*
 * Builds the About box and checks its parts, its window and the ways it closes. The parts are
 * looked up by object name, one parameterized case each, while the other tests reach the box's
 * members directly. The tests that show the box hand WhenModal a callback before they call
 * ShowModal, which returns only once that callback has closed the box.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include "Geometry.h"
#include "ModalDriver.h"
#include "Panel.h"
#include "QtPrinting.h"
#include "Unit2.h"

namespace kolvarin {
namespace {

using test::WhenModal;

struct Part {
  const char* name;
  const char* parent;
  QRect geometry;
  QString text;  // for labels and the button
};

// googletest finds this overload through the namespace of Part and names the part in its messages,
// instead of dumping the struct's bytes.
void PrintTo(const Part& p, std::ostream* out) { *out << p.name; }

class AboutBoxPartTest : public ::testing::TestWithParam<Part> {};

TEST_P(AboutBoxPartTest, HasItsParentPlaceAndText) {
  const Part& p = GetParam();
  TAboutBox box;
  auto* widget = box.findChild<QWidget*>(QLatin1String(p.name));
  ASSERT_NE(widget, nullptr);
  // The geometry is relative to the parent, so the same numbers under another parent would be
  // another place on the screen.
  EXPECT_EQ(widget->parentWidget()->objectName(), p.parent);
  test::ExpectDesignedGeometry(*widget, p.geometry);
  // ProgramIcon is a QLabel too, but shows a pixmap, so labels with one are left out of the text
  // check.
  if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
    EXPECT_EQ(label->text(), p.text);
  }
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    EXPECT_EQ(button->text(), p.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AboutBox, AboutBoxPartTest,
    ::testing::Values(Part{"Panel1", "AboutBox", {8, 8, 281, 161}, ""},
                      Part{"ProgramIcon", "Panel1", {8, 8, 65, 57}, ""},
                      Part{"ProductName", "Panel1", {88, 16, 155, 12}, "kolvarin"},
                      Part{"Version", "Panel1", {88, 40, 57, 12}, "Version 0.1"},
                      Part{"Copyright", "Panel1", {8, 80, 189, 12}, "Copyright (C) 2026 kolvarin"},
                      Part{"Label1", "Panel1", {8, 112, 212, 12}, "連絡先: kolvarin 開発チーム"},
                      Part{"OKButton", "AboutBox", {111, 180, 75, 25}, "OK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AboutBoxTest, WindowAndContents) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "バージョン情報");
  EXPECT_EQ(box.size(), QSize(298, 213));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  const Qt::WindowFlags flags = box.windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(box.Panel1->BevelOuter, TPanel::Bevel::kLowered);
  EXPECT_EQ(box.Panel1->BevelInner, TPanel::Bevel::kRaised);
  EXPECT_EQ(box.ProgramIcon->pixmap().size(), QSize(64, 64));
  EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
  EXPECT_TRUE(box.OKButton->isDefault());
  EXPECT_EQ(box.font().family(), "ＭＳ Ｐゴシック");
  // No icon in its caption, though the application has one for its other windows.
  QApplication::setWindowIcon(QIcon(QPixmap(box.ProgramIcon->pixmap())));
  // A window with no icon of its own falls back to the application's, so the application is given
  // one first. The caption stays bare only if the box carries a transparent icon itself.
  const QImage caption = box.windowIcon().pixmap(16, 16).toImage();
  // Taken back before the assertion below can leave the test, so that later tests in this process
  // don't inherit the icon.
  QApplication::setWindowIcon(QIcon());
  ASSERT_FALSE(caption.isNull());
  bool clear = true;
  for (int y = 0; y < caption.height(); ++y) {
    for (int x = 0; x < caption.width(); ++x) clear = clear && qAlpha(caption.pixel(x, y)) == 0;
  }
  EXPECT_TRUE(clear);
}

TEST(AboutBoxTest, EnterAndOkCloseItEscapeDoesNot) {
  TAboutBox box;
  bool stayedOpenAfterEscape = false;
  // Escape is tried first and its effect noted while the box is still up, since after ShowModal it
  // is closed either way. Return then ends the modal loop.
  WhenModal([&](QWidget* modal) {
    QTest::keyClick(modal, Qt::Key_Escape);
    stayedOpenAfterEscape = modal->isVisible();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  EXPECT_EQ(box.ShowModal(), QDialog::Accepted);
  EXPECT_TRUE(stayedOpenAfterEscape);

  WhenModal([&](QWidget*) { box.OKButton->click(); });
  EXPECT_EQ(box.ShowModal(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
}

TEST(AboutBoxTest, CloseBoxClosesItAndTheSameBoxShowsAgain) {
  TAboutBox box;
  // The second round shows that closing only hides the box and leaves no earlier result behind.
  for (int time = 0; time < 2; ++time) {
    WhenModal([&](QWidget* modal) { modal->close(); });
    EXPECT_EQ(box.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
  }
}

}  // namespace
}  // namespace kolvarin
