#pragma once

#include <QWidget>

#include "FormDesign.h"

namespace kolvarin {

// A panel drawn with an outer and an inner bevel, each raised, lowered or absent.
class TPanel : public QWidget {
 public:
  using Bevel = kolvarin::Bevel;

  explicit TPanel(QWidget* parent = nullptr);

  Bevel BevelOuter = Bevel::kRaised;
  Bevel BevelInner = Bevel::kNone;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kolvarin
