/*
 * Turns a window's design data into Qt widgets. The BuiltForm constructor sets up the window
 * itself, then walks the components in design order: Build makes each one according to its kind,
 * and widgets_ files it under its name, where later components find their parents. The tab order
 * is chained last, since it needs the widgets to exist. Qt's parent-child tree owns the widgets;
 * the map only points at them.
 */
#include "BuildForm.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "Controls.h"
#include "DesignRules.h"
#include "Font.h"
#include "Panel.h"

namespace kolvarin {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Goes by QFile's file name encoding rather than FromUtf8; PathBytes is the way back.
QString FromPathBytes(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

namespace {

// Enter on a focused button presses it, as Space does and as every Windows button does; no button
// is pressed by Enter elsewhere.
class PressOnEnter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out; Ctrl+Enter
    // and the like go on to the button.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      return false;
    }
    // A held Enter clicks once: its repeats are swallowed as well. The cast relies on Build
    // installing this filter on push buttons only.
    if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

QWidget* Build(QWidget* parent, const ComponentDesign& design) {
  const std::string name(design.name);
  const auto place = [&]<class Widget>() {
    return Place<Widget>(parent, name.c_str(), design.left, design.top, design.width,
                         design.height);
  };
  switch (design.kind) {
    case ComponentKind::kLabel: {
      auto* label = place.operator()<QLabel>();
      label->setText(FromUtf8(design.text));
      const QSize text = label->sizeHint();
      const Extent extent =
          LabelExtent({design.width, design.height}, {text.width(), text.height()});
      label->resize(extent.width, extent.height);
      return label;
    }
    case ComponentKind::kEdit: {
      auto* edit = place.operator()<QLineEdit>();
      edit->setReadOnly(design.readOnly);
      return edit;
    }
    case ComponentKind::kButton: {
      auto* button = place.operator()<QPushButton>();
      button->setText(FromUtf8(design.text));
      // With auto-default off, focus moving between a dialog's buttons does not take the default
      // away from the one the design marks.
      button->setAutoDefault(false);
      button->setDefault(design.isDefault);
      button->installEventFilter(new PressOnEnter(button));
      return button;
    }
    case ComponentKind::kComboBox: {
      auto* combo = place.operator()<QComboBox>();
      combo->setEditable(false);
      for (const std::string_view item : ListItems(design)) combo->addItem(FromUtf8(item));
      // Adding to an empty combo box selects its first item, so the selection is cleared after the
      // loop.
      combo->setCurrentIndex(-1);
      return combo;
    }
    case ComponentKind::kPanel: {
      auto* panel = place.operator()<TPanel>();
      panel->BevelOuter = design.bevelOuter;
      panel->BevelInner = design.bevelInner;
      return panel;
    }
    case ComponentKind::kProgressBar: {
      auto* bar = place.operator()<QProgressBar>();
      bar->setTextVisible(false);
      return bar;
    }
    case ComponentKind::kImage: {
      auto* image = place.operator()<QLabel>();
      image->setScaledContents(true);  // the picture is stretched to the image's size
      return image;
    }
  }
  return nullptr;
}

}  // namespace

Qt::WindowFlags FlagsFor(FormBorder border) {
  // CustomizeWindowHint drops the default title bar controls, so those wanted are named one by
  // one; neither border asks for a maximize button, in keeping with the fixed size.
  const Qt::WindowFlags common = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (border == FormBorder::kDialog) return Qt::Dialog | common | Qt::WindowCloseButtonHint;
  return Qt::Window | common | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
         Qt::WindowCloseButtonHint;
}

BuiltForm::BuiltForm(QWidget& form, const FormDesign& design) {
  // Every window has the button face's colour and the form font, set before the labels size
  // themselves to their text.
  form.setFont(FormFont());
  form.setBackgroundRole(QPalette::Button);
  form.setAutoFillBackground(true);
  form.setObjectName(FromUtf8(design.name));
  form.setWindowTitle(FromUtf8(design.caption));
  if (design.border == FormBorder::kDialog) {
    // A dialog frame shows no icon, where the window manager would draw the program's.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    form.setWindowIcon(QIcon(none));
  }
  form.setFixedSize(design.clientWidth, design.clientHeight);
  if (!design.centred) form.move(design.left, design.top);

  // A parent must stand before its children in the design: at() throws std::out_of_range for a
  // name not built yet. An empty parent means the form itself.
  for (const ComponentDesign& component : design.components) {
    QWidget* parent = component.parent.empty() ? &form : widgets_.at(std::string(component.parent));
    widgets_[std::string(component.name)] = Build(parent, component);
  }
  // TabStops yields indexes into design.components. Stops 4, 1, 7 link 4 to 1, then 1 to 7; a
  // single stop links nothing.
  QWidget* previous = nullptr;
  for (const std::size_t stop : TabStops(design)) {
    QWidget* widget = widgets_.at(std::string(design.components[stop].name));
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace kolvarin
