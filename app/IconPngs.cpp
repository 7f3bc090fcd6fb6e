// Writes the program icon as PNG files for the hicolor icon theme, one folder per size:
//   kolvarin_icon_pngs <folder>
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "kolvarin-32.xpm"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QImage icon(kolvarin_32_xpm);
  for (const int size : {16, 32, 48, 64, 128}) {
    // Whole multiples keep the pixels sharp; other sizes are smoothed.
    const Qt::TransformationMode mode =
        size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QString folder =
        QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(folder) ||
        !icon.scaled(size, size, Qt::IgnoreAspectRatio, mode)
             .save(folder + QStringLiteral("/org.kolvarin.kolvarin.png"))) {
      std::fprintf(stderr, "cannot write the %d pixel icon\n", size);
      return 1;
    }
  }
  return 0;
}
