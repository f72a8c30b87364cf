// The photo's file dialog and the path kept with an exercise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exercises/photo.h"

namespace {

namespace fs = std::filesystem;

class PhotoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data =
        fs::temp_directory_path() /
        ("crewledger-photo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    fs::create_directories(data);
  }
  void TearDown() override { fs::remove_all(data); }
  fs::path data;
};

TEST_F(PhotoTest, AFileInsideTheDataFolderIsKeptRelativeToItAndAnyOtherWhole) {
  fs::create_directories(data / "Photos" / "2024");
  const fs::path outside = data.parent_path() / "elsewhere.jpg";
  struct Case {
    fs::path chosen;
    std::string kept;
  };
  const Case cases[] = {
      {data / "Photos" / "drill.jpg", "Photos/drill.jpg"},
      {data / "Photos" / "2024" / "flood.JPG", "Photos/2024/flood.JPG"},
      {data / "site.bmp", "site.bmp"},
      // A way out of the folder and back in is still inside it.
      {data / "Photos" / ".." / "site.bmp", "site.bmp"},
      {outside, outside.string()},
      // A folder whose name only begins like the data folder's is another folder.
      {fs::path(data.string() + "-old") / "a.jpg",
       (fs::path(data.string() + "-old") / "a.jpg").string()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exercises::keptPhotoPath(c.chosen, data), c.kept) << c.chosen;
}

TEST_F(PhotoTest, TheDialogOpensInPhotosWhenThereIsOneAndOffersTheImageFilters) {
  rt::FileDialogRequest request = exercises::photoDialog(data);
  EXPECT_EQ(request.folder, data.string());
  fs::create_directories(data / "Photos");
  request = exercises::photoDialog(data);
  EXPECT_EQ(request.folder, (data / "Photos").string());
  EXPECT_EQ(request.title, "Select an Image");
  std::string filters;
  for (const auto& f : request.filters) filters += f.name + "=" + f.patterns + "|";
  EXPECT_EQ(filters,
            "All Formats=*.JPG;*.GIF;*.BMP|JPEG=*.JPG|GIF=*.GIF|BitMap=*.BMP|All Files=*.*|");
  // Asking never moves the working folder.
  EXPECT_NE(fs::current_path(), data / "Photos");
}

}  // namespace
