#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kolvarin::testing {

// Once `find` yields a visible widget, runs `action` on it from the event loop.
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout,
                   [timer, find = std::move(find), action = std::move(action)] {
                     QWidget* widget = find();
                     if (widget == nullptr || !widget->isVisible()) return;
                     timer->stop();
                     timer->deleteLater();
                     action(widget);
                   });
  timer->start();
}

// Once a modal widget other than `under` is up, runs `action` on it from the event loop. The
// caller then starts whatever opens that widget.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* under = nullptr) {
  WhenShown(
      [under]() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal == under ? nullptr : modal;
      },
      std::move(action));
}

}  // namespace kolvarin::testing
