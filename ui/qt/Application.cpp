#include "Application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QWidget>

#include "ExceptionMessage.h"
#include "Font.h"
#include "MessageBox.h"

namespace kolvarin {

namespace {

// A window of the program that is no dialog (the main window) is a frame to a screen reader, as
// any application's main window is; Qt would offer it as a plain widget, a "filler".
QAccessibleInterface* FrameForMainWindows(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->isWindow() || className != QLatin1String("QWidget")) {
    return nullptr;
  }
  return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  QAccessible::installFactory(&FrameForMainWindows);
}

// Forms go first, while the application they belong to still exists, and the last created first:
// a dialog shown over the main form is its child by then.
TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
}

TApplication* Application() { return static_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::Initialize() {
  // The program keeps nothing between runs: what Qt's file dialog would store under the user's
  // home goes to a folder that is removed at exit.
  if (qtSettings_.isValid()) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, qtSettings_.path());
    }
  }
  // Numbers and dates as a Japanese user reads them, whatever the system's locale.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  InstallFormFont();
  if (qtTexts_.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qtTexts_);
  }
}

int TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->show();
  return exec();
}

QString ExceptionText(const char* message) {
  return QString::fromStdString(ExceptionMessage(message));
}

void TApplication::ShowException(const std::exception& error) {
  MessageBox(QMessageBox::Critical, ExceptionText(error.what())).exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Qt lets no exception cross its event loop: this is the last place to catch one.
  try {
    const bool handled = QApplication::notify(receiver, event);
    // Closing the main form ends the program. Qt's own rule ends the loop only when the last
    // window on the screen closes, and a close asked during a conversion takes the form off the
    // screen at once and closes it only once the job has let go.
    if (event->type() == QEvent::Close && receiver == mainForm_ && event->isAccepted()) quit();
    return handled;
  } catch (const std::exception& error) {
    ShowException(error);
    return false;
  }
}

}  // namespace kolvarin
