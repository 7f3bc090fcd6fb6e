// The rules both window backends share: where dropped files go, the error box's text, and the
// pictures the icons and the About box are drawn from.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AboutPicture.xpm"
#include "DroppedFiles.h"
#include "ExceptionMessage.h"
#include "StartUp.h"
#include "XpmPicture.h"

namespace kolvarin {
namespace {

// A name ending in ".def", in either letter case, goes to the definition; one ending otherwise, or
// without an extension, goes to the data. A drop may hold at most one of each, and a single
// unusable entry refuses it whole.
TEST(DroppedFilesTest, EachFileGoesWhereItsNameSaysOrTheDropIsRefused) {
  struct Case {
    std::vector<DroppedFile> files;
    bool taken;
    std::string data, definition;
  };
  const Case cases[] = {
      {{{"/a/x.dat"}}, true, "/a/x.dat", ""},
      {{{"/a/x.DeF"}}, true, "", "/a/x.DeF"},
      {{{"/a/layout.def"}, {"/a/x"}}, true, "/a/x", "/a/layout.def"},
      {{{"/a/x.def.txt"}}, true, "/a/x.def.txt", ""},
      {{{".def"}}, true, "", ".def"},
      {{}, false, "", ""},
      {{{""}}, false, "", ""},                              // not a file of this machine
      {{{"/a/folder", true}}, false, "", ""},               // a folder
      {{{"/a/x.dat"}, {"/a/y.dat"}}, false, "", ""},        // two data files
      {{{"/a/x.def"}, {"/a/y.def"}}, false, "", ""},        // two definitions
      {{{"/a/x"}, {"/a/y.def"}, {"/a/z"}}, false, "", ""},  // three files
  };
  for (const Case& c : cases) {
    const auto targets = SortDroppedFiles(c.files);
    ASSERT_EQ(targets.has_value(), c.taken) << c.files.size() << " files";
    // A refused drop has no targets to read, so the names in its table row are not compared.
    if (!targets) continue;
    EXPECT_EQ(targets->dataFile, c.data);
    EXPECT_EQ(targets->definitionFile, c.definition);
  }
}

// The last byte decides: "/" (0x2F) lies above "." (0x2E) and gets a stop, while "!" and the space
// lie below it and get none. Bytes must be compared as unsigned: a signed char would make the last
// byte of "形式" negative and lose its stop. An empty text stays empty.
TEST(ExceptionMessageTest, FullStopIsAddedAfterBytesAboveIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"failed", "failed."}, {"failed.", "failed."}, {"failed!", "failed!"},
      {"end ", "end "}, {"a/", "a/."},         {"形式", "形式."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ExceptionMessage(message), shown);
}

// Stands in for a toolkit's application object.
struct FakeApplication {
  std::string Title;
  bool windowFails = false;
  int runs = 0;
  std::vector<std::string> shown;
  void Initialize() {}
  // Leaves the pointer as it is, so plain int pointers can take the place of the two windows.
  template <class Form>
  void CreateForm(Form*&) {
    if (windowFails) throw std::runtime_error("no window");
  }
  // The comma counts the run, then returns the 0 that the test expects back as the program's
  // status.
  int Run() { return ++runs, 0; }
  void ShowException(const std::exception& error) { shown.emplace_back(error.what()); }
};

TEST(StartUpTest, AFailedStartIsShownAndEndsWithAFailedStatus) {
  int* mainForm = nullptr;
  int* aboutBox = nullptr;
  FakeApplication started;
  EXPECT_EQ(RunProgram(
                started, [] {}, mainForm, aboutBox),
            0);
  EXPECT_EQ(started.runs, 1);
  EXPECT_EQ(started.Title, "kolvarin");
  FakeApplication failed;
  failed.windowFails = true;
  EXPECT_NE(RunProgram(
                failed, [] {}, mainForm, aboutBox),
            0);
  // The failure must end the start before the message loop is entered.
  EXPECT_EQ(failed.runs, 0);
  EXPECT_EQ(failed.shown, std::vector<std::string>{"no window"});
}

TEST(XpmPictureTest, ProgramPicturesReadWholeAndScale) {
  const auto picture = ReadXpm(about_picture_xpm);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 64);
  EXPECT_EQ(picture->height, 64);
  ASSERT_EQ(picture->pixels.size(), 64u * 64u);
  EXPECT_EQ(picture->pixels[0], 0xFF000000u);  // "k", the black frame

  const XpmPicture doubled = Scaled(*picture, 128);
  EXPECT_EQ(doubled.pixels[0], picture->pixels[0]);
  // Index 129 is row 1, column 1 of the picture 128 wide. Doubling spreads a source pixel over a 2
  // by 2 block, so this is still source pixel 0.
  EXPECT_EQ(doubled.pixels[129], picture->pixels[0]);
  EXPECT_EQ(doubled.pixels[127 * 128 + 127], picture->pixels[63 * 64 + 63]);

  // The header gives width, height, number of colours and characters per pixel. "None" becomes 0,
  // wholly transparent, while a named colour gets an alpha of 0xFF.
  const char* const transparent[] = {"2 1 2 1", ". c None", "r c #FF0000", ".r"};
  const auto small = ReadXpm(transparent);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixels, (std::vector<std::uint32_t>{0, 0xFFFF0000u}));
  // The pixel "x" has no entry in the colour table, which makes the whole picture unreadable.
  const char* const unknownColour[] = {"1 1 1 1", "r c #FF0000", "x"};
  EXPECT_FALSE(ReadXpm(unknownColour));
}

}  // namespace
}  // namespace kolvarin
