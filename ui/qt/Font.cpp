#include "Font.h"

#include <QStringList>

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
}

}  // namespace kolvarin
