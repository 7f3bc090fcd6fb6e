// The program on Windows.
#include <exception>

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

int main() {
  kolvarin::TApplication application;
  try {
    application.Initialize();
    application.Title = "kolvarin";
    application.CreateForm(kolvarin::Form1);
    application.CreateForm(kolvarin::AboutBox);
    application.Run();
  } catch (const std::exception& error) {
    application.ShowException(error);
  }
  return 0;
}
