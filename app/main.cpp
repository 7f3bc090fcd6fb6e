#include <QIcon>
#include <QPixmap>

#include <exception>

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Version.h"
#include "kolvarin-32.xpm"

int main(int argc, char* argv[]) {
  kolvarin::TApplication application(argc, argv);
  try {
    application.Initialize();
    application.Title = QStringLiteral("kolvarin");
    application.FileVersion = QString::fromUtf8(kolvarin::kFileVersion);
    application.FileDescription = QString::fromUtf8(kolvarin::kFileDescription);
    application.setApplicationName(QStringLiteral("kolvarin"));
    application.setApplicationVersion(application.FileVersion);
    application.setDesktopFileName(QStringLiteral("org.kolvarin.kolvarin"));
    application.setWindowIcon(QIcon(QPixmap(kolvarin_32_xpm)));
    application.CreateForm(kolvarin::Form1);
    application.CreateForm(kolvarin::AboutBox);
    application.Run();
  } catch (const std::exception& error) {
    application.ShowException(error);
  }
  return 0;
}
