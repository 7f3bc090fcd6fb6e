// The Windows application object: an exception escaping a handler is shown, and the program goes
// on.
#include <windows.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "Application.h"
#include "DialogSteps.h"
#include "Unit1.h"

namespace kolvarin {
namespace {

using test::DialogSteps;
using test::ExpectMessage;

// A window whose every click fails.
class FailingForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  void Click(HWND) override { throw std::runtime_error("データが壊れています"); }
};

TEST(ApplicationTest, ExceptionFromAHandlerIsShownWithTheStopIconAndTheProgramGoesOn) {
  FailingForm form(ProgressWindowDesign(), Form1->Handle());
  form.Show();
  {
    const DialogSteps steps({ExpectMessage(L"データが壊れています.", true)});
    ::SendMessageW(form.Component("CancelButton"), BM_CLICK, 0, 0);
    EXPECT_TRUE(steps.AllDone());
  }
  EXPECT_TRUE(::IsWindow(form.Handle()));
  // A message ending in a full stop or below it is shown as it is.
  const DialogSteps steps({ExpectMessage(L"failed!", true)});
  Application()->ShowException(std::runtime_error("failed!"));
  EXPECT_TRUE(steps.AllDone());
}

}  // namespace
}  // namespace kolvarin
