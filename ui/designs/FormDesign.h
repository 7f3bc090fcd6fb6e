#pragma once

#include <span>
#include <string_view>

namespace kolvarin {

// A window stated as data: what each component is, where it stands, what it shows and where it
// takes the keyboard. It names no toolkit, so every backend builds the same window from it.
enum class ComponentKind { kLabel, kEdit, kButton, kComboBox, kPanel, kImage, kProgressBar };
enum class Bevel { kNone, kLowered, kRaised };

struct ComponentDesign {
  std::string_view name;
  ComponentKind kind;
  std::string_view parent;  // empty: the window itself
  int left, top, width, height;
  std::string_view text;            // UTF-8; a combo box's items, one per line
  int tabOrder = -1;                // its place among the window's tab stops; -1: none of its own
  bool readOnly = false;            // edits
  bool isDefault = false;           // the button Enter presses
  Bevel bevelOuter = Bevel::kNone;  // panels
  Bevel bevelInner = Bevel::kNone;
};

enum class FormBorder {
  kSingle,  // fixed size, system menu and minimise, no maximise
  kDialog,  // fixed size, close box only, no icon
};

struct FormDesign {
  std::string_view name;
  std::string_view caption;
  int clientWidth, clientHeight;
  int left, top;  // where it opens, unless centred
  bool centred;   // on the screen, each time it is shown
  FormBorder border;
  std::span<const ComponentDesign> components;
};

// The application's title: every message box's caption and the progress window's.
inline constexpr char kApplicationTitle[] = "kolvarin";

// The main window, the About box, and the window a long conversion shows.
const FormDesign& Form1Design();
const FormDesign& AboutBoxDesign();
const FormDesign& ProgressWindowDesign();

// The main window's open dialog: its filters, set before each use.
namespace form1 {
inline constexpr std::string_view kDataFileFilter =
    "SASデータファイル(*.dat)|*.dat|すべてのファイル(*.*)|*.*";
inline constexpr std::string_view kDefinitionFileFilter =
    "データ定義ファイル(*.def)|*.def|すべてのファイル(*.*)|*.*";
// The controls disabled while a job runs, so that nothing reaches them; the frame stays enabled.
inline constexpr std::string_view kBusyControls[] = {"Edit1",   "Edit2",   "Button1",  "Button2",
                                                     "Button3", "Button4", "ComboBox1"};
// Both file buttons say "選択"; a screen reader tells them apart by these.
inline constexpr std::string_view kChooseDataFileDescription = "SASデータファイルを選択";
inline constexpr std::string_view kChooseDefinitionFileDescription = "データ定義ファイルを選択";
}  // namespace form1

// What the progress window says the job is doing.
namespace progress_window {
inline constexpr std::string_view kOpening = "ファイルを開いています…";
inline constexpr std::string_view kConverting = "変換しています…";
inline constexpr std::string_view kSaving = "保存しています…";
inline constexpr std::string_view kStopping = "中止しています…";
inline constexpr std::string_view kClosing = "ファイルを閉じています…";
}  // namespace progress_window

}  // namespace kolvarin
