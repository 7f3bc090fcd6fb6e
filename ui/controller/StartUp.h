#pragma once

#include <exception>

#include "FormDesign.h"

namespace kolvarin {

// The program's start on every toolkit: the application object is set up, with `setUp` adding what
// the toolkit needs; the main form and the About box are created; events are handled until the
// main form closes. An exception that escapes is shown in the error box; the program then ends
// with a failed status, so that scripts and installers can see it.
inline constexpr int kStartFailed = 1;
template <class Application, class SetUp, class MainForm, class AboutForm>
int RunProgram(Application& application, SetUp setUp, MainForm*& mainForm, AboutForm*& aboutBox) {
  try {
    application.Initialize();
    application.Title = kApplicationTitle;
    setUp();
    application.CreateForm(mainForm);
    application.CreateForm(aboutBox);
    application.Run();
  } catch (const std::exception& error) {
    application.ShowException(error);
    return kStartFailed;
  }
  return 0;
}

}  // namespace kolvarin
