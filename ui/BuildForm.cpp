/*
 * Turns a form's description into live Qt widgets. The constructor sets up the window itself, then
 * walks the components in order, has Build create each one inside its parent, and records it by
 * name so that later components can be placed in it. Tab stops are gathered on the way and chained
 * once all widgets exist.
 */
#include "BuildForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "Controls.h"
#include "Font.h"
#include "Panel.h"

namespace kolvarin {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

QWidget* Build(QWidget* parent, const ComponentSpec& spec) {
  const std::string name(spec.name);
  // Place's widget type can't be deduced from arguments, hence the explicit operator() calls
  // below.
  const auto place = [&]<class Widget>() {
    return Place<Widget>(parent, name.c_str(), spec.left, spec.top, spec.width, spec.height);
  };
  switch (spec.kind) {
    case ComponentKind::kLabel:
      return PlaceLabel(parent, name.c_str(), FromUtf8(spec.text), spec.left, spec.top, spec.width);
    case ComponentKind::kEdit: {
      auto* edit = place.operator()<QLineEdit>();
      edit->setReadOnly(spec.readOnly);
      return edit;
    }
    case ComponentKind::kButton: {
      auto* button = place.operator()<QPushButton>();
      button->setText(FromUtf8(spec.text));
      // Inside a dialog a push button is auto-default unless told otherwise, and would take Enter
      // whenever it had the focus.
      button->setAutoDefault(false);
      button->setDefault(spec.isDefault);
      return button;
    }
    case ComponentKind::kComboBox: {
      auto* combo = place.operator()<QComboBox>();
      combo->setEditable(false);
      // One string holds all the items, a line each: "A\nB" gives two entries.
      combo->addItems(FromUtf8(spec.text).split('\n'));
      // Adding items to an empty combo box selects the first, so the selection is cleared
      // afterwards.
      combo->setCurrentIndex(-1);
      return combo;
    }
    case ComponentKind::kPanel: {
      auto* panel = place.operator()<TPanel>();
      panel->BevelOuter = spec.bevelOuter;
      panel->BevelInner = spec.bevelInner;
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
  // CustomizeWindowHint turns off the default decorations, leaving just those listed here.
  const Qt::WindowFlags common = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (border == FormBorder::kDialog) return Qt::Dialog | common | Qt::WindowCloseButtonHint;
  return Qt::Window | common | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
         Qt::WindowCloseButtonHint;
}

BuiltForm::BuiltForm(QWidget& form, const FormSpec& spec) {
  // Every window has the button face's colour and the form font, set before the labels size
  // themselves to their text.
  form.setFont(FormFont());
  form.setBackgroundRole(QPalette::Button);
  form.setAutoFillBackground(true);
  form.setObjectName(FromUtf8(spec.name));
  form.setWindowTitle(FromUtf8(spec.caption));
  form.setFixedSize(spec.clientWidth, spec.clientHeight);
  if (!spec.centred) form.move(spec.left, spec.top);

  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const ComponentSpec& component : spec.components) {
    // A parent must come before its children in the list; at() throws for a name not built yet.
    QWidget* parent = component.parent.empty() ? &form : widgets_.at(std::string(component.parent));
    QWidget* widget = Build(parent, component);
    widgets_[std::string(component.name)] = widget;
    // A negative tabOrder keeps the widget out of the explicit chain.
    if (component.tabOrder >= 0) tabStops.emplace_back(component.tabOrder, widget);
  }
  std::sort(tabStops.begin(), tabStops.end());
  for (std::size_t i = 1; i < tabStops.size(); ++i) {
    // Linking neighbours in ascending order builds the whole chain: orders 2, 0, 1 are sorted,
    // then linked 0 to 1 and 1 to 2.
    QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
  }
}

}  // namespace kolvarin
