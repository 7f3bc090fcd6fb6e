#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

namespace kolvarin::test {

// Widgets sit exactly where they were designed. A label may grow, never shrink, so that its text
// is never cut.
inline void ExpectDesignedGeometry(const QWidget& widget, const QRect& designed) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget); label && label->pixmap().isNull()) {
    EXPECT_EQ(widget.pos(), designed.topLeft());
    EXPECT_GE(widget.height(), designed.height());
    EXPECT_GE(widget.width(), designed.width());
    EXPECT_GE(widget.width(), label->sizeHint().width()) << "the text is cut short";
    EXPECT_GE(widget.height(), label->sizeHint().height()) << "the text is cut off below";
  } else {
    EXPECT_EQ(widget.geometry(), designed);
  }
}

}  // namespace kolvarin::test
