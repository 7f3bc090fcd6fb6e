#include <QIcon>
#include <QPixmap>

#include <csignal>

#include "Application.h"
#include "StartUp.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Version.h"
#include "kolvarin-32.xpm"

int main(int argc, char* argv[]) {
  // A FIFO or pipe chosen as the output whose reader goes away is a failed write, not our end.
  std::signal(SIGPIPE, SIG_IGN);
  kolvarin::TApplication application(argc, argv);
  return kolvarin::RunProgram(
      application,
      [&application] {
        application.FileVersion = QString::fromUtf8(kolvarin::kFileVersion);
        application.setApplicationName(QStringLiteral("kolvarin"));
        application.setApplicationVersion(application.FileVersion);
        application.setDesktopFileName(QStringLiteral("org.kolvarin.kolvarin"));
        application.setWindowIcon(QIcon(QPixmap(kolvarin_32_xpm)));
      },
      kolvarin::Form1, kolvarin::AboutBox);
}
