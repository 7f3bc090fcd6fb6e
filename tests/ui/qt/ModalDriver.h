#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace kolvarin::test {

// The owner of every pending action, so that none outlives the test that set it.
inline QObject& PendingActions() {
  static QObject owner;
  return owner;
}

// How long a test waits for a window before it fails, naming the window.
inline constexpr std::chrono::seconds kWindowDeadline{20};

// Once `find` yields a visible widget, runs `action` on it from the event loop. Fails the test,
// naming `what`, when none comes within the deadline.
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action,
                      std::string what = "the window waited for") {
  auto* timer = new QTimer(&PendingActions());
  timer->setObjectName(QString::fromStdString(what));
  timer->setInterval(5);
  const auto deadline = std::chrono::steady_clock::now() + kWindowDeadline;
  QObject::connect(timer, &QTimer::timeout,
                   [timer, deadline, what = std::move(what), find = std::move(find),
                    action = std::move(action)] {
                     QWidget* widget = find();
                     if (widget == nullptr || !widget->isVisible()) {
                       if (std::chrono::steady_clock::now() < deadline) return;
                       ADD_FAILURE() << what << " never came up";
                       timer->stop();
                       timer->deleteLater();
                       // Whatever waits on it gets its event loop back.
                       if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                       return;
                     }
                     timer->stop();
                     timer->deleteLater();
                     action(widget);
                   });
  timer->start();
}

// Once a modal widget other than `under` is up, runs `action` on it from the event loop. The
// caller then starts whatever opens that widget.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* under = nullptr,
                      std::string what = "a modal dialog") {
  WhenShown(
      [under]() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal == under ? nullptr : modal;
      },
      std::move(action), std::move(what));
}

// Drops the actions a finished test left waiting, saying which, so that none acts on a later
// test's windows.
inline void ForgetPendingActions() {
  for (QTimer* timer : PendingActions().findChildren<QTimer*>()) {
    if (timer->isActive()) {
      std::fprintf(stderr, "left waiting at the end of the test: %s\n",
                   timer->objectName().toStdString().c_str());
    }
    delete timer;
  }
}

}  // namespace kolvarin::test
