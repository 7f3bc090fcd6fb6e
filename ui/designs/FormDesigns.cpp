/*
 * Holds the main window, the About box and the progress window as constant tables and hands out
 * references to them. Each form spans its component array, and both last as long as the program.
 * Rows are filled by position, so a field inserted in the middle of ComponentDesign or FormDesign
 * shifts the values after it.
 */
#include "FormDesign.h"

#include "Credits.h"
#include "MethodDesigns.h"

namespace kolvarin {

namespace {

using enum ComponentKind;

// The seven rows with a tab order bear the names kBusyControls lists, so a renamed control must be
// changed there too. ComboBox1 is the last tab stop although it stands above Button4.
constexpr ComponentDesign kForm1Components[] = {
    {"Label1", kLabel, "", 16, 16, 96, 12, "SASデータファイル"},
    {"Label2", kLabel, "", 16, 48, 98, 12, "データ定義ファイル"},
    {"Label3", kLabel, "", 16, 80, 48, 12, "変換方法"},
    {"Edit1", kEdit, "", 120, 8, 121, 20, "", 0, true},
    {"Edit2", kEdit, "", 120, 40, 121, 20, "", 1, true},
    {"Button1", kButton, "", 248, 8, 73, 25, "選択", 2},
    {"Button2", kButton, "", 248, 40, 73, 25, "選択", 3},
    {"Button3", kButton, "", 248, 72, 73, 25, "変換", 4},
    {"Button4", kButton, "", 248, 104, 73, 17, "about", 5},
    {"ComboBox1", kComboBox, "", 120, 72, 121, 20, kMethodListItems, 6},
};

// Panel1 has tab order 0 but takes no keys, so TabStops yields OKButton alone.
constexpr ComponentDesign kAboutBoxComponents[] = {
    {"Panel1", kPanel, "", 8, 8, 281, 161, "", 0, false, false, Bevel::kLowered, Bevel::kRaised},
    {"ProgramIcon", kImage, "Panel1", 8, 8, 65, 57, ""},
    {"ProductName", kLabel, "Panel1", 88, 16, 155, 12, "kolvarin"},
    {"Version", kLabel, "Panel1", 88, 40, 57, 12, "Version 0.1"},
    {"Copyright", kLabel, "Panel1", 8, 80, 189, 12, kCopyright},
    {"Label1", kLabel, "Panel1", 8, 112, 212, 12, "連絡先: kolvarin 開発チーム"},
    {"OKButton", kButton, "", 111, 180, 75, 25, "OK", 1, false, true},
};

// One line taller than the bar and the button need, for the amounts and the time left.
constexpr ComponentDesign kProgressWindowComponents[] = {
    {"Label1", kLabel, "", 16, 16, 228, 12, progress_window::kOpening},
    {"ProgressBar1", kProgressBar, "", 16, 36, 228, 16, ""},
    {"Label2", kLabel, "", 16, 58, 228, 12, ""},
    {"CancelButton", kButton, "", 93, 78, 75, 25, "キャンセル", 0},
};

// The position 256, 107 counts because this form is not centred; the two below are, and leave
// theirs at 0.
constexpr FormDesign kForm1{
    "Form1", "kolvarin ver0.1", 332, 123, 256, 107, false, FormBorder::kSingle, kForm1Components};

constexpr FormDesign kAboutBox{"AboutBox",          "バージョン情報",   298, 213, 0, 0, true,
                               FormBorder::kDialog, kAboutBoxComponents};

// Its caption is the application's title, set when it is built.
constexpr FormDesign kProgressWindow{
    "ProgressWindow", "", 260, 112, 0, 0, true, FormBorder::kDialog, kProgressWindowComponents};

}  // namespace

const FormDesign& Form1Design() { return kForm1; }

const FormDesign& ProgressWindowDesign() { return kProgressWindow; }

const FormDesign& AboutBoxDesign() { return kAboutBox; }

}  // namespace kolvarin
