#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Form.h"

namespace kolvarin {

// The application object: its title captions every message box; it creates the forms, owns them
// until it ends, and shows any exception that escapes an event handler instead of dying of it.
class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Sets up what every form relies on: the common controls of the current visual style.
  void Initialize();

  std::string Title;  // UTF-8

  // Creates a form into `form`; the first one created is the main form that Run shows, and owns
  // the ones created after it.
  template <class Form>
  void CreateForm(Form*& form) {
    auto created = std::make_unique<Form>(mainForm_ != nullptr ? mainForm_->Handle() : nullptr);
    form = created.get();
    if (mainForm_ == nullptr) mainForm_ = form;
    forms_.push_back(std::move(created));
  }

  // Shows the main form and handles messages until it is closed; returns the exit code.
  int Run();
  TForm* MainForm() const { return mainForm_; }

  // Hands one message to its window, with the keyboard interface of the window it is for.
  static void Deliver(MSG& message);
  // The window a message box or a dialog goes over: the active one of ours, or the main form.
  HWND Owner() const;

  // The standard error box: stop icon, one OK, the title as caption.
  void ShowException(const std::exception& error);

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool comInitialized_ = false;
};

// The running application object.
TApplication* Application();

}  // namespace kolvarin
