// Runs the widget tests inside the program's own application object, headless by default.
#include <QStandardPaths>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "Application.h"
#include "ModalDriver.h"

namespace {
class ForgetPendingActionsAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { kolvarin::test::ForgetPendingActions(); }
};
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings that Qt's dialogs store go to a test folder, never into the user's own.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleTest(&argc, argv);
  kolvarin::TApplication application(argc, argv);
  application.Initialize();
  application.Title = QStringLiteral("kolvarin");
  // Tests show dialogs with no main window behind them.
  application.setQuitOnLastWindowClosed(false);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetPendingActionsAfterEachTest);
  return RUN_ALL_TESTS();
}
