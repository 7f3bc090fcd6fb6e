// The program on Windows; its icon, manifest and version information come from kolvarin.rc.
#include "Application.h"
#include "StartUp.h"
#include "Unit1.h"
#include "Unit2.h"

int main() {
  kolvarin::TApplication application;
  return kolvarin::RunProgram(
      application, [] {}, kolvarin::Form1, kolvarin::AboutBox);
}
