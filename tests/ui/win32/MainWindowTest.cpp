// The Windows main window, read and driven through the Windows API as a user's clicks would.
#include <windows.h>

#include <oleacc.h>

#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DesignedComponents.h"
#include "DialogSteps.h"
#include "PipeFeeder.h"
#include "PlainModel.h"
#include "StartingFolder.h"
#include "TempDir.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WideText.h"

namespace kolvarin {
namespace {

using test::ChildTexts;
using test::ChooseFilter;
using test::ChosenFilter;
using test::ClassOf;
using test::DialogSteps;
using test::ExpectMessage;
using test::FilterEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::TypeFileName;
using test::WindowTextOf;

// The tests keep paths as UTF-8 strings, while the edits and the dialogs are filled and read as
// UTF-16.
std::wstring Native(const std::string& path) { return platform::Utf16(test::Backslashed(path)); }

// A length of the design at the window's density; the design's pixels are at 96 DPI.
int Scaled(int length) {
  // At 120 DPI, for example, the form's width of 332 becomes 415.
  return ::MulDiv(length, static_cast<int>(::GetDpiForWindow(Form1->Handle())), 96);
}

// The rectangle is mapped as two points, its corners, from the screen to the parent's client area.
// The result holds edges, so a width is right minus left.
RECT PlaceInClient(HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Each test starts from the window as the program opens it.
class MainWindowTest : public ::testing::Test {
 protected:
  // All tests share the one Form1, so whatever an earlier test left is cleared here. Selecting -1
  // empties the method box. FilterIndex counts from 1, whereas ChosenFilter counts from 0, so this
  // is the entry that ChosenFilter reports as 0.
  void SetUp() override {
    ::SetWindowTextW(Form1->Edit1, L"");
    ::SetWindowTextW(Form1->Edit2, L"");
    ::SendMessageW(Form1->ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Form1->OpenDialog1.FilterIndex = 1;
  }

  // Runs one click to its end. The sent BM_CLICK returns once the button's handler is over, with
  // every dialog it opened, so the steps must be handed over beforehand and can be checked right
  // after.
  static void Click(HWND button, std::vector<DialogSteps::Step> steps) {
    const DialogSteps driver(std::move(steps));
    ::SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(driver.AllDone());
  }

  static void ChooseMethod(int index) {
    ::SendMessageW(Form1->ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }

  static void Drop(const std::vector<std::wstring>& paths) { DropFiles(paths); }

 public:
  // Builds the memory block that Explorer would send for a drop and sends it to the form. It is
  // public because the presses of ReentryTest call it from outside the fixture.
  static void DropFiles(const std::vector<std::wstring>& paths) {
    // Each path takes its length plus a terminator, and the list ends with one more. For "ab" and
    // "c" that is 1 + 3 + 2 = 6 characters.
    std::size_t chars = 1;
    for (const std::wstring& path : paths) chars += path.size() + 1;
    // GHND gives zeroed memory, so the terminators are in place before the paths are copied. By
    // the convention of WM_DROPFILES the receiver frees the block, so nothing here does.
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The list begins right behind the header, at the offset given here, and fWide says that it is
    // UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
      path.copy(out, path.size());
      // Steps over the path and the zero behind it.
      out += path.size() + 1;
    }
    ::GlobalUnlock(memory);
    ::SendMessageW(Form1->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  }

 protected:
  TempDir dir_;
};

// A folder too long for the dialogs (a file dropped from deep down) is not handed to them.
TEST(FileDialogTest, AStartingFolderLongerThanTheDialogsTakeIsNotHandedToThem) {
  // Three characters of root and 256 letters make 259, which with the terminator just fills
  // MAX_PATH, 260. One letter more is too long.
  const std::wstring fits = L"C:\\" + std::wstring(MAX_PATH - 4, L'a');
  const std::wstring tooLong = fits + L"a";
  // This compares pointers, not text: a folder that fits must come back as the string's own
  // buffer.
  EXPECT_EQ(StartingFolder(fits), fits.c_str());
  EXPECT_EQ(StartingFolder(tooLong), nullptr);
  EXPECT_EQ(StartingFolder(L""), nullptr);
}

TEST_F(MainWindowTest, FrameIsFixedWithMinimiseOnly) {
  const HWND form = Form1->Handle();
  EXPECT_EQ(WindowTextOf(form), L"kolvarin ver0.1");
  RECT client;
  ::GetClientRect(form, &client);
  EXPECT_EQ(client.right, Scaled(332));
  EXPECT_EQ(client.bottom, Scaled(123));
  const LONG_PTR style = ::GetWindowLongPtrW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  // Its own icons, drawn at the window's density rather than the system's.
  const UINT dpi = ::GetDpiForWindow(form);
  // Pairs each icon the window can be asked for with the system metric that gives its width, so
  // both go through the same check at the window's density.
  for (const auto& [which, metric] :
       {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(form, WM_GETICON, which, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted below. A
    // monochrome icon has no colour bitmap, in which case the mask is measured instead.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetricsForDpi(metric, dpi)) << "at " << dpi << " DPI";
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
  }
}

TEST_F(MainWindowTest, FontIsTwelvePixelShiftJisPGothic) {
  for (const HWND control : {Form1->Label1, Form1->Edit1, Form1->Button4, Form1->ComboBox1}) {
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW asked = {};
    ASSERT_TRUE(::GetObjectW(font, sizeof(asked), &asked));
    // A negative height asks for the height of the characters without the internal leading. At 120
    // DPI 12 pixels become -15.
    EXPECT_EQ(asked.lfHeight, -Scaled(12));
    EXPECT_EQ(asked.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(asked.lfFaceName, L"ＭＳ Ｐゴシック");
  }
  // What the font mapper made of it: here the replacement the wine prefix names.
  const HDC dc = ::GetDC(Form1->Handle());
  // A device context from GetDC does not carry the window's font, so the label's is selected to
  // see what it maps to; the earlier one goes back before the context is released.
  const HGDIOBJ before =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(Form1->Label1, WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics = {};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, before);
  ::ReleaseDC(Form1->Handle(), dc);
  std::printf("the form font maps to %s, %ld pixels high\n", platform::Utf8(face).c_str(),
              metrics.tmHeight);
  // The face found depends on the fonts installed, so it is just printed; the character set is
  // what must hold.
  EXPECT_EQ(metrics.tmCharSet, SHIFTJIS_CHARSET);
}

// Compares the live controls with the table of the design. The first loop turns each entry into
// what is expected of the control and checks combo box items on the way; the second checks class,
// text and place.
TEST_F(MainWindowTest, ComponentsStandWhereDesigned) {
  std::printf("at %u DPI\n", ::GetDpiForWindow(Form1->Handle()));
  // As the window is meant to have them.
  struct Expected {
    HWND control;
    const wchar_t* windowClass;
    int left, top, width, height;
    std::wstring text;
  };
  std::vector<Expected> components;
  for (const test::DesignedComponent& design : test::kForm1Components) {
    const wchar_t* windowClass = design.kind == ComponentKind::kLabel    ? L"Static"
                                 : design.kind == ComponentKind::kEdit   ? L"Edit"
                                 : design.kind == ComponentKind::kButton ? L"Button"
                                                                         : L"ComboBox";
    // A combo box's text in the design is its items, not a text of its own.
    components.push_back(
        {Form1->Component(design.name), windowClass, design.left, design.top, design.width,
         design.height,
         design.kind == ComponentKind::kComboBox ? std::wstring() : platform::Utf16(design.text)});
    if (design.kind == ComponentKind::kComboBox) {
      const HWND combo = Form1->Component(design.name);
      std::string items;
      // Joins the items with line feeds, the form the design table keeps them in: "A" and "B" give
      // "A\nB".
      for (int i = 0; i < ::SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        if (i != 0) items += '\n';
        items += ItemText(combo, i);
      }
      EXPECT_EQ(items, design.text);
    }
  }
  for (const Expected& expected : components) {
    // Names the component by its text in any failure below, since the loop is the same for all of
    // them.
    SCOPED_TRACE(::testing::PrintToString(platform::Utf8(expected.text)));
    EXPECT_EQ(ClassOf(expected.control), expected.windowClass);
    EXPECT_EQ(WindowTextOf(expected.control), expected.text);
    const RECT place = PlaceInClient(expected.control);
    EXPECT_EQ(place.left, Scaled(expected.left));
    EXPECT_EQ(place.top, Scaled(expected.top));
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    // Making a std::wstring of the literal compares the characters; two bare pointers would
    // compare addresses.
    if (expected.windowClass == std::wstring(L"Static")) {
      // A label grows to its text, never shrinks.
      EXPECT_GE(width, Scaled(expected.width));
      EXPECT_GE(height, Scaled(expected.height));
    } else if (expected.windowClass == std::wstring(L"ComboBox")) {
      // The system sizes a closed list to its font.
      EXPECT_EQ(width, Scaled(expected.width));
      // The tolerance is four design pixels, scaled like the height itself.
      EXPECT_NEAR(height, Scaled(expected.height), Scaled(4));
    } else {
      EXPECT_EQ(width, Scaled(expected.width));
      EXPECT_EQ(height, Scaled(expected.height));
    }
  }
}

TEST_F(MainWindowTest, StartsEmptyWithReadOnlyEditsAndTheTwoMethods) {
  // CB_ERR is what the list answers when nothing is selected.
  EXPECT_EQ(::SendMessageW(Form1->ComboBox1, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(::SendMessageW(Form1->ComboBox1, CB_GETCOUNT, 0, 0), 2);
  // The low two bits hold the kind of combo box as a number from 1 to 3, so they are compared as a
  // whole. Testing for a single bit would also let other kinds through.
  EXPECT_EQ(::GetWindowLongPtrW(Form1->ComboBox1, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  for (const HWND edit : {Form1->Edit1, Form1->Edit2}) {
    EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    // Typing goes nowhere.
    ::SetFocus(edit);
    ::SendMessageW(edit, WM_CHAR, L'x', 0);
    EXPECT_EQ(WindowTextOf(edit), L"");
  }
  // With no method chosen the convert button answers with this message and opens no file dialog
  // first.
  Click(Form1->Button3, {ExpectMessage(L"変換方法を選択してください")});
}

TEST_F(MainWindowTest, EachBoxIsNamedByTheLabelBeforeIt) {
  // What a screen reader names a box by: the static text just before it.
  EXPECT_EQ(::GetWindow(Form1->Edit1, GW_HWNDPREV), Form1->Label1);
  EXPECT_EQ(::GetWindow(Form1->Edit2, GW_HWNDPREV), Form1->Label2);
  EXPECT_EQ(::GetWindow(Form1->ComboBox1, GW_HWNDPREV), Form1->Label3);
}

// Both file buttons say "選択"; their descriptions say which file each chooses, where the system
// keeps accessibility annotations.
TEST_F(MainWindowTest, TheTwoFileButtonsAreToldApart) {
  for (const auto& [button, description] :
       {std::pair{Form1->Button1, L"SASデータファイルを選択"},
        std::pair{Form1->Button2, L"データ定義ファイルを選択"}}) {
    IAccessible* accessible = nullptr;
    ASSERT_EQ(
        ::AccessibleObjectFromWindow(button, static_cast<DWORD>(OBJID_CLIENT),
                                     __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)),
        S_OK);
    // CHILDID_SELF asks about the button itself rather than about an element inside it.
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR described = nullptr;
    accessible->get_accName(self, &name);
    accessible->get_accDescription(self, &described);
    accessible->Release();
    // Either string may be null when there is none. The texts are copied first, because the
    // originals are freed before the checks.
    const std::wstring nameText = name != nullptr ? name : L"";
    const std::wstring describedText = described != nullptr ? described : L"";
    ::SysFreeString(name);
    ::SysFreeString(described);
    EXPECT_EQ(nameText, L"選択");
    // The name has been checked by now. The skip leaves the whole test, so without annotations the
    // second button is not looked at.
    if (describedText.empty()) GTEST_SKIP() << "no accessibility annotations here (wine)";
    EXPECT_EQ(describedText, description);
  }
}

// Enter on a focused button presses it, as Space does: each opens its dialog (the convert button,
// with no method chosen, its message).
TEST_F(MainWindowTest, EnterOnAFocusedButtonPressesIt) {
  const DialogSteps::Step closeAbout = [](HWND box) {
    if (test::WindowTextOf(box) != L"バージョン情報") return false;
    ::SendMessageW(AboutBox->OKButton, BM_CLICK, 0, 0);
    return true;
  };
  // Each button comes with the step that recognises and closes what it opens, so a press that
  // opens something else fails at that button.
  const std::pair<HWND, DialogSteps::Step> presses[] = {
      {Form1->Button1, test::CancelDialog()},
      {Form1->Button2, test::CancelDialog()},
      {Form1->Button3, ExpectMessage(L"変換方法を選択してください")},
      {Form1->Button4, closeAbout}};
  for (const auto& [button, step] : presses) {
    const DialogSteps driver({step});
    ::SetFocus(button);
    ::PostMessageW(button, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(button, WM_KEYUP, VK_RETURN, 0);
    // The key messages are posted, so this loop has to deliver them, for 500 rounds of 10 ms or
    // about 5 s. A dialog that opens runs its own loop inside one of these rounds, and the round
    // ends after it has closed.
    for (int wait = 0; wait < 500 && !driver.AllDone(); ++wait) test::HandleMessagesFor(10);
    EXPECT_TRUE(driver.AllDone()) << test::WindowTextOf(button);
  }
}

TEST_F(MainWindowTest, TabGoesThroughTheComponentsInTheirOrder) {
  // The first edit stands at both ends, so the last stop also shows that Tab wraps round.
  const HWND order[] = {Form1->Edit1,   Form1->Edit2,   Form1->Button1,   Form1->Button2,
                        Form1->Button3, Form1->Button4, Form1->ComboBox1, Form1->Edit1};
  // With no control to start from, the search begins at the end of the window and so gives the
  // first tab stop.
  HWND at = ::GetNextDlgTabItem(Form1->Handle(), nullptr, FALSE);
  EXPECT_EQ(at, order[0]);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    at = ::GetNextDlgTabItem(Form1->Handle(), at, FALSE);
    EXPECT_EQ(at, order[i]) << "stop " << i;
  }
}

TEST_F(MainWindowTest, OpenDialogShowsTheFiltersAndAcceptsAMissingFile) {
  const std::wstring missing = Native(dir_.PathOf("not-there.dat"));
  std::vector<std::wstring> entries;
  // TypeFileName returns false until the name box is visible, so this step may run several times;
  // the entries kept are those of the last try.
  Click(Form1->Button1, {[&](HWND dialog) {
          entries = FilterEntries(dialog);
          return TypeFileName(missing)(dialog);
        }});
  EXPECT_EQ(entries,
            (std::vector<std::wstring>{L"SASデータファイル(*.dat)", L"すべてのファイル(*.*)"}));
  EXPECT_EQ(WindowTextOf(Form1->Edit1), missing);

  Click(Form1->Button2, {[&](HWND dialog) {
          entries = FilterEntries(dialog);
          return test::CancelDialog()(dialog);
        }});
  EXPECT_EQ(entries,
            (std::vector<std::wstring>{L"データ定義ファイル(*.def)", L"すべてのファイル(*.*)"}));
  EXPECT_EQ(WindowTextOf(Form1->Edit2), L"");
  // Cancelling must leave the name chosen earlier in the edit.
  Click(Form1->Button1, {test::CancelDialog()});
  EXPECT_EQ(WindowTextOf(Form1->Edit1), missing);
}

// Both open buttons share the filter position: the entry left in the first dialog is the one the
// second starts on, although their lists differ.
TEST_F(MainWindowTest, FilterEntryEndedOnIsWhereTheNextOpenDialogStarts) {
  const std::wstring file = Native(dir_.Write("data.txt", "1\n"));
  // No entry has the index -1, so a step that never ran cannot pass for the first entry.
  int chosenAtStart = -1;
  Click(Form1->Button1, {[&](HWND dialog) {
          chosenAtStart = ChosenFilter(dialog);
          ChooseFilter(dialog, 1);
          return TypeFileName(file)(dialog);
        }});
  EXPECT_EQ(chosenAtStart, 0);
  Click(Form1->Button2, {[&](HWND dialog) {
          chosenAtStart = ChosenFilter(dialog);
          return test::CancelDialog()(dialog);
        }});
  EXPECT_EQ(chosenAtStart, 1);
}

// One run of the whole program: the index of the method in the combo box, the contents of both
// input files, and the filter and separator that go with that method.
struct EndToEnd {
  int method;
  const char* data;
  const char* definition;
  const wchar_t* saveFilter;
  char separator;
};

class ConversionTest : public MainWindowTest, public ::testing::WithParamInterface<EndToEnd> {};

// Goes the whole way a user would, through three dialogs, and compares the file written with the
// result of the model. Names outside ASCII take part, and the typed .out must be kept, because the
// result is read from exactly that path.
TEST_P(ConversionTest, ConvertsByteForByteThroughTheDialogs) {
  const EndToEnd& run = GetParam();
  const std::wstring data = Native(dir_.Write("データ.dat", run.data));
  const std::wstring definition = Native(dir_.Write("layout.def", run.definition));
  const std::string output = dir_.PathOf("出力.out");
  Click(Form1->Button1, {TypeFileName(data)});
  Click(Form1->Button2, {TypeFileName(definition)});
  ChooseMethod(run.method);
  std::vector<std::wstring> entries;
  Click(Form1->Button3, {[&](HWND dialog) {
                           entries = FilterEntries(dialog);
                           return TypeFileName(Native(output))(dialog);
                         },
                         ExpectMessage(L"complete!")});
  EXPECT_EQ(entries, std::vector<std::wstring>{run.saveFilter});
  const std::string expected = model::Convert(run.data, run.definition, run.separator);
  // Keeps the comparison from passing on trivial output: the expected text has to contain at least
  // one separator.
  EXPECT_NE(expected.find(run.separator), std::string::npos);
  EXPECT_EQ(ReadFileBytes(output), expected);
}

// The first data literal is split before "after" because a and f are hexadecimal digits, which the
// escape \x1a would otherwise swallow. The runs differ in line ends as well as in method, and both
// hold a character of two bytes.
INSTANTIATE_TEST_SUITE_P(BothMethods, ConversionTest,
                         ::testing::Values(EndToEnd{0,
                                                    "12 3.4\r\nab\x82\xa0z\r\n\x1a"
                                                    "after",
                                                    "213\r\n", L"csvファイル(*.csv)", ','},
                                           EndToEnd{1, "12 3.4\nab\x82\xa0z\n", "213\n",
                                                    L"タブ区切りファイル(*.dat)", '\t'}));

TEST_F(MainWindowTest, SaveDialogAddsTheDefaultExtensionAndKeepsTheName) {
  ::SetWindowTextW(Form1->Edit1, Native(dir_.Write("in.dat", "12\n")).c_str());
  ::SetWindowTextW(Form1->Edit2, Native(dir_.Write("in.def", "11\n")).c_str());
  // Method 0 is the comma-separated one, hence the .csv ending and the comma expected below.
  ChooseMethod(0);
  const std::string typed = dir_.PathOf("result");
  Click(Form1->Button3, {TypeFileName(Native(typed)), ExpectMessage(L"complete!")});
  // The name was typed without an extension, so the file has to be found under the name with .csv
  // added.
  EXPECT_EQ(ReadFileBytes(typed + ".csv"), model::Convert("12\n", "11\n", ','));
  EXPECT_EQ(Form1->SaveDialog1.FileName, platform::Utf8(Native(typed + ".csv")));
}

// Changes one thing at a time, so each click meets a single failure. For the two unreadable inputs
// the message is the first window expected, with no save dialog before it. After the final cancel
// a message would be a window without a step, which the driver reports.
TEST_F(MainWindowTest, EveryFailureIsSaidInItsOwnWords) {
  const std::wstring data = Native(dir_.Write("in.dat", "12\n"));
  const std::wstring definition = Native(dir_.Write("in.def", "2\n"));
  const std::wstring missing = Native(dir_.PathOf("missing.dat"));
  ChooseMethod(0);

  ::SetWindowTextW(Form1->Edit1, missing.c_str());
  Click(Form1->Button3, {ExpectMessage(L"SASデータファイルが開けません")});
  ::SetWindowTextW(Form1->Edit1, data.c_str());
  ::SetWindowTextW(Form1->Edit2, missing.c_str());
  Click(Form1->Button3, {ExpectMessage(L"データ定義ファイルが開けません")});
  ::SetWindowTextW(Form1->Edit2, definition.c_str());

  const std::wstring folder = Native(dir_.path());
  Click(Form1->Button3, {TypeFileName(folder + L"\\no-such-folder\\out.csv"),
                         ExpectMessage(L"出力ファイルを作成できません")});
  // The data file under another spelling: upper case, and the other slash.
  std::wstring sameFile = data;
  for (wchar_t& c : sameFile) c = static_cast<wchar_t>(::towupper(c));
  Click(Form1->Button3,
        {TypeFileName(sameFile), ExpectMessage(L"入力ファイルと同じファイルには出力できません")});
  // The refusal must come before the output is opened for writing, which would have emptied the
  // data file.
  EXPECT_EQ(ReadFileBytes(platform::Utf8(data)), "12\n");
  // Cancelling the save dialog says nothing.
  Click(Form1->Button3, {test::CancelDialog()});
}

// The definition is dropped first and its ending is in upper case, so neither the order of the
// files nor the case of the names may decide where they go.
TEST_F(MainWindowTest, DropFillsTheEditsByTheNamesOfTheFiles) {
  const std::wstring data = Native(dir_.Write("a.dat", "1\n"));
  const std::wstring definition = Native(dir_.Write("b.DEF", "1\n"));
  Drop({definition, data});
  EXPECT_EQ(WindowTextOf(Form1->Edit1), data);
  EXPECT_EQ(WindowTextOf(Form1->Edit2), definition);

  // Empties the edits again, so the check after the three drops shows that none of them was taken,
  // not even in part.
  SetUp();
  Drop({Native(dir_.path())});                                // a folder
  Drop({data, Native(dir_.Write("c.dat", ""))});              // two data files
  Drop({data, definition, Native(dir_.Write("d.dat", ""))});  // three files
  EXPECT_EQ(WindowTextOf(Form1->Edit1), L"");
  EXPECT_EQ(WindowTextOf(Form1->Edit2), L"");
}

}  // namespace
}  // namespace kolvarin

namespace kolvarin {
namespace {

// A conversion paced by its source: a named pipe that gives 2 KB every 10 ms, so the progress
// window's half second holds on a machine of any speed.
std::string Piece() {
  // A row is 8 bytes, so the loop stops at exactly 2048 bytes, which is 256 whole rows.
  // ReentryTest counts on that number.
  std::string piece;
  while (piece.size() < 2048) piece += "AB 1.5\r\n";
  return piece;
}

// Sets up a conversion that reads from a pipe and writes over an existing file, so a test can act
// while it runs and see afterwards whether the old file is untouched.
class LongConversionTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // The base has to go first, as it empties the edit that is filled next.
    MainWindowTest::SetUp();
    ::SetWindowTextW(Form1->Edit2, Native(dir_.Write("layout.def", "213\n")).c_str());
    ChooseMethod(0);
    test::WriteFileBytes(output_, "old output\n");
  }

  // Recognised by its buttons: exactly one, for cancelling. A message box with OK therefore does
  // not match.
  static bool IsProgressWindow(HWND window) {
    return ChildTexts(window, L"Button") == std::vector<std::wstring>{L"キャンセル"};
  }

  // Converts from `source`, and runs `whileRunning` once the progress window is up; returns the
  // seconds from the save dialog's confirmation to the progress window.
  double Convert(const test::PipeFeeder& source, std::function<void(HWND)> whileRunning,
                 std::vector<DialogSteps::Step> after) {
    ::SetWindowTextW(Form1->Edit1, source.Name().c_str());
    using Clock = std::chrono::steady_clock;
    Clock::time_point confirmed, shown;
    // The first step answers the save dialog and the second waits for the progress window. Each
    // try of the first overwrites its time, so the one that counts is the try that typed the name.
    std::vector<DialogSteps::Step> steps{[&](HWND dialog) {
                                           const bool done = TypeFileName(Native(output_))(dialog);
                                           confirmed = Clock::now();
                                           return done;
                                         },
                                         [&](HWND window) {
                                           if (!IsProgressWindow(window)) return false;
                                           shown = Clock::now();
                                           // Runs inside the timer's callback in the middle of the
                                           // conversion, and the steps in `after` get their turn
                                           // once it has returned.
                                           whileRunning(window);
                                           return true;
                                         }};
    steps.insert(steps.end(), after.begin(), after.end());
    // Returns when the conversion is over and its last message closed, so the files can be checked
    // right after Convert.
    Click(Form1->Button3, std::move(steps));
    return std::chrono::duration<double>(shown - confirmed).count();
  }

  // dir_ belongs to the base class and is therefore built before this initialiser uses it.
  const std::string output_ = dir_.PathOf("out.csv");
};

// The cursor a window shows when the mouse moves over it.
HCURSOR CursorOver(HWND window) {
  ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // The message sent above makes the window choose its cursor without the real mouse being moved,
  // and the choice is read back here.
  return ::GetCursor();
}

TEST_F(LongConversionTest, ProgressAfterHalfASecondAndCancelKeepsTheOldOutput) {
  // 2000 pieces at 10 ms each last about 20 s, so the conversion is still far from its end when
  // the cancel button is pressed.
  const test::PipeFeeder source(Piece(), std::chrono::milliseconds(10), 2000);
  std::wstring caption;
  const double after = Convert(
      source,
      [&](HWND window) {
        caption = WindowTextOf(window);
        // The button is disabled and the form is not: commands are shut out one by one, so that
        // the form can still be told to close.
        EXPECT_FALSE(::IsWindowEnabled(Form1->Button3)) << "the main window takes input";
        EXPECT_TRUE(::IsWindowEnabled(Form1->Handle())) << "its close box must still be heard";
        const HWND cancel = ::FindWindowExW(window, nullptr, L"Button", nullptr);
        EXPECT_EQ(CursorOver(Form1->Button3), ::LoadCursorW(nullptr, IDC_WAIT));
        EXPECT_EQ(CursorOver(cancel), ::LoadCursorW(nullptr, IDC_ARROW));
        ::SendMessageW(cancel, BM_CLICK, 0, 0);
        // The click is sent, not posted, so its handler has finished by this line and the button's
        // state can be read.
        EXPECT_FALSE(::IsWindowEnabled(cancel)) << "a stop is acknowledged at once";
      },
      {ExpectMessage(L"変換を中止しました")});
  std::printf("progress window %.0f ms after the save dialog\n", after * 1000);
  // The steps run from a 50 ms timer, so they see the window up to that much late. The pacing
  // itself is pinned on a fake clock; here, bounds that a loaded machine does not break.
  EXPECT_GT(after, 0.45);
  EXPECT_LT(after, 5.0);
  EXPECT_EQ(caption, L"kolvarin");
  EXPECT_TRUE(::IsWindowEnabled(Form1->Handle()));
  EXPECT_EQ(ReadFileBytes(output_), "old output\n");
  // Nothing but the definition and the old output may be left, so a partly written file would show
  // up here.
  EXPECT_EQ(test::FolderEntries(dir_.path()), (std::vector<std::string>{"layout.def", "out.csv"}));
}

TEST_F(LongConversionTest, AStalledSourceStopsAtOnce) {
  // With no pieces to give, the pipe opens but sends no data, so the stop has to get through while
  // the conversion is waiting for input.
  const test::PipeFeeder source(Piece(), std::chrono::milliseconds(0), 0);
  using Clock = std::chrono::steady_clock;
  Clock::time_point asked, told;
  Convert(source,
          [&](HWND window) {
            asked = Clock::now();
            ::SendMessageW(window, WM_CLOSE, 0, 0);  // its close box
          },
          {[&](HWND window) {
            // Set again at each try, so it ends up as the time of the try that found the message.
            told = Clock::now();
            return ExpectMessage(L"変換を中止しました")(window);
          }});
  const double took = std::chrono::duration<double>(told - asked).count();
  std::printf("stalled pipe: stopped %.0f ms after asked\n", took * 1000);
  EXPECT_LT(took, 5.0);  // 20 ms looks and the steps' timer, on a machine that may be busy
  EXPECT_EQ(ReadFileBytes(output_), "old output\n");
}

// Every way the main window is told to close while a conversion runs.
TEST_F(LongConversionTest, ClosingTheWindowStopsItWithoutAQuestion) {
  // The messages that stand for closing, each with the parameter it carries. Every one gets a
  // fresh pipe and a full conversion in the loop below.
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
  } closes[] = {
      {"WM_CLOSE", WM_CLOSE, 0},
      {"the close box", WM_SYSCOMMAND, SC_CLOSE},
      {"the end of the session", WM_ENDSESSION, TRUE},
  };
  for (const auto& close : closes) {
    SCOPED_TRACE(close.name);
    const test::PipeFeeder source(Piece(), std::chrono::milliseconds(10), 2000);
    bool closed = false;
    Convert(source,
            [&](HWND) {
              // Windows asks first whether the session may end and then says that it does. The
              // question must be answered with yes even though a conversion is running.
              if (close.message == WM_ENDSESSION) {
                EXPECT_TRUE(::SendMessageW(Form1->Handle(), WM_QUERYENDSESSION, 0, 0));
              }
              ::SendMessageW(Form1->Handle(), close.message, close.wParam, 0);
              closed = true;
            },
            {});
    // No step follows the progress window, so a message box about the stop would be reported by
    // the driver as a window no step expected.
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadFileBytes(output_), "old output\n");
    // The window closes once the click is over; taken back here, so the other tests keep it.
    MSG message;
    // Takes out just the form's own WM_CLOSE and also proves that it was posted. Left in the
    // queue, it would reach the form as soon as a later test handled messages.
    EXPECT_TRUE(::PeekMessageW(&message, Form1->Handle(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_TRUE(::IsWindowEnabled(Form1->Button3));
  }
}

// Every way a press could reach the convert button, the About button or the drop target while a
// conversion runs; none may start anything, and the conversion ends whole.
struct Reentry {
  // Serves as the name of the test instance too, so it is kept to letters.
  const char* name;
  std::function<void(const std::wstring& otherData)> press;
};

// GoogleTest finds this by the type's namespace and prints the name; otherwise it would show the
// bytes of the struct.
void PrintTo(const Reentry& r, std::ostream* out) { *out << r.name; }

class ReentryTest : public LongConversionTest, public ::testing::WithParamInterface<Reentry> {};

TEST_P(ReentryTest, NoSecondCommandStartsDuringAConversion) {
  const std::wstring other = Native(dir_.Write("other.dat", "CD 2.0\n"));
  // 120 pieces at 10 ms last at least 1.2 s: long enough for the progress window, which comes
  // after half a second, and short enough to let the conversion finish by itself.
  const test::PipeFeeder source(Piece(), std::chrono::milliseconds(10), 120);
  Convert(source, [&](HWND) { GetParam().press(other); }, {[](HWND window) {
            // The next window to come up is the conversion's message, and no other.
            if (IsProgressWindow(window)) return false;
            // ExpectMessage also presses OK, which ends the conversion's click. Any other window
            // fails the test and is closed, and the step goes on waiting for the right one.
            if (ExpectMessage(L"complete!")(window)) return true;
            ADD_FAILURE() << "another window came up: " << platform::Utf8(WindowTextOf(window));
            ::SendMessageW(window, WM_CLOSE, 0, 0);
            return false;
          }});
  std::string rows;
  // Each of the 120 pieces holds 256 rows, so 30720 rows are expected. A second conversion or a
  // cut-off one would not leave exactly these bytes.
  for (int i = 0; i < 120 * 256; ++i) rows += "AB,,15,,\r\n";
  EXPECT_EQ(ReadFileBytes(output_), rows);
  // The edit must still name the pipe, not the file whose path was given to the press.
  EXPECT_EQ(WindowTextOf(Form1->Edit1), source.Name()) << "a drop was taken";
  EXPECT_FALSE(::IsWindowVisible(AboutBox->Handle()));
}

// The click as another program would post it to the window, past the button itself.
void PostClickCommand(HWND button) {
  ::PostMessageW(Form1->Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// Each command is tried both through its button and as a WM_COMMAND posted to the form, since a
// disabled button by itself would not stop the latter. The last argument names each instance after
// its press instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Presses, ReentryTest,
    ::testing::Values(
        Reentry{"SendBmClickToConvert",
                [](const std::wstring&) { ::SendMessageW(Form1->Button3, BM_CLICK, 0, 0); }},
        Reentry{"PostWmCommandForConvert",
                [](const std::wstring&) { PostClickCommand(Form1->Button3); }},
        Reentry{"SendBmClickToAbout",
                [](const std::wstring&) { ::SendMessageW(Form1->Button4, BM_CLICK, 0, 0); }},
        Reentry{"PostWmCommandForAbout",
                [](const std::wstring&) { PostClickCommand(Form1->Button4); }},
        Reentry{"Drop", [](const std::wstring& other) { MainWindowTest::DropFiles({other}); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvarin
