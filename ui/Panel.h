#pragma once

#include <QWidget>

namespace kolvarin {

// A panel drawn with an outer and an inner bevel, each raised, lowered or absent.
class TPanel : public QWidget {
 public:
  enum class Bevel { kNone, kLowered, kRaised };

  explicit TPanel(QWidget* parent = nullptr);

  Bevel BevelOuter = Bevel::kRaised;
  Bevel BevelInner = Bevel::kNone;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kolvarin
