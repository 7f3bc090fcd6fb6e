// The window tests run against the program's own two forms, created once as the program does.
#include <gtest/gtest.h>

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kolvarin::TApplication application;
  application.Initialize();
  application.Title = "kolvarin";
  application.CreateForm(kolvarin::Form1);
  application.CreateForm(kolvarin::AboutBox);
  kolvarin::Form1->Show();
  return RUN_ALL_TESTS();
}
