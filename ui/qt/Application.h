#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>

#include <exception>
#include <memory>
#include <vector>

namespace kolvarin {

// The application object: its title captions every message box; it creates the forms, owns them
// until it ends, and shows any exception that escapes an event handler instead of dying of it.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Sets up what every form relies on: the font and its substitute, and Qt's own texts (the file
  // dialogs' labels and buttons, the edits' menus) in Japanese to match the program's, whatever
  // the locale. Without Qt's catalogue those stay English.
  void Initialize();

  QString Title;
  QString FileVersion;

  // Creates a form into `form`; the first one created is the main form that Run shows.
  template <class Form>
  void CreateForm(Form*& form) {
    auto created = std::make_unique<Form>();
    form = created.get();
    if (mainForm_ == nullptr) mainForm_ = form;
    forms_.push_back(std::move(created));
  }

  // Shows the main form and handles events until it is closed.
  int Run();
  QWidget* MainForm() const { return mainForm_; }

  // The standard error box: stop icon, one OK, the title as caption.
  void ShowException(const std::exception& error);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtTexts_;
  // Where Qt's own dialogs keep what they remember (history, view), for this run alone.
  QTemporaryDir qtSettings_;
  std::vector<std::unique_ptr<QWidget>> forms_;
  QWidget* mainForm_ = nullptr;
};

// The running application object.
TApplication* Application();

// The text the error box shows for an exception's message.
QString ExceptionText(const char* message);

}  // namespace kolvarin
