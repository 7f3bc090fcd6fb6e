#pragma once

#include <ostream>

#include "FormDesign.h"

namespace kolvarin::test {

// The main window's components as they are meant to be (client pixels at 96 DPI), written out
// here rather than read from the program's design, so that a wrong number there fails the tests
// of both backends.
struct DesignedComponent {
  const char* name;
  ComponentKind kind;
  int left, top, width, height;
  const char* text;  // a list's items, one per line
};

inline void PrintTo(const DesignedComponent& component, std::ostream* out) {
  *out << component.name;
}

inline constexpr DesignedComponent kForm1Components[] = {
    {"Label1", ComponentKind::kLabel, 16, 16, 96, 12, "SASデータファイル"},
    {"Label2", ComponentKind::kLabel, 16, 48, 98, 12, "データ定義ファイル"},
    {"Label3", ComponentKind::kLabel, 16, 80, 48, 12, "変換方法"},
    {"Edit1", ComponentKind::kEdit, 120, 8, 121, 20, ""},
    {"Edit2", ComponentKind::kEdit, 120, 40, 121, 20, ""},
    {"Button1", ComponentKind::kButton, 248, 8, 73, 25, "選択"},
    {"Button2", ComponentKind::kButton, 248, 40, 73, 25, "選択"},
    {"Button3", ComponentKind::kButton, 248, 72, 73, 25, "変換"},
    {"Button4", ComponentKind::kButton, 248, 104, 73, 17, "about"},
    {"ComboBox1", ComponentKind::kComboBox, 120, 72, 121, 20, "sas->csv\nsas->spss"},
};

}  // namespace kolvarin::test
