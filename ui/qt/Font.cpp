#include "Font.h"

#include <QApplication>
#include <QStringList>
#include <QToolTip>

namespace kolvarin {

namespace {
const QString kFamily = QStringLiteral("ＭＳ Ｐゴシック");
}

QFont FormFont() {
  QFont font(kFamily);
  font.setPixelSize(12);
  return font;
}

void InstallFormFont() {
  // fontconfig knows no such alias of its own.
  QStringList substitutes;
  substitutes << QStringLiteral("IPAPGothic") << QStringLiteral("IPA Pゴシック");
  QFont::insertSubstitutions(kFamily, substitutes);
  // Everything the program draws in the forms' face, at the desktop's own size where the forms
  // give none: message boxes, menus, tooltips, completion lists and the file dialogs. Left to the
  // locale, fontconfig draws Japanese in a fixed-width face under ja_JP.
  QFont everywhere = QApplication::font();
  everywhere.setFamily(kFamily);
  QApplication::setFont(everywhere);
  QToolTip::setFont(everywhere);
}

}  // namespace kolvarin
