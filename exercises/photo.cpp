/*
 * Builds the photo button's dialog request and works out the path kept for the chosen file, both
 * from a data folder passed in rather than from the working folder.
 */
#include "exercises/photo.h"

#include <system_error>

namespace exercises {

namespace fs = std::filesystem;

rt::FileDialogRequest photoDialog(const fs::path& dataFolder) {
  rt::FileDialogRequest request;
  request.title = "Select an Image";
  request.filters = {
      {"All Formats", "*.JPG;*.GIF;*.BMP"},
      {"JPEG", "*.JPG"},
      {"GIF", "*.GIF"},
      {"BitMap", "*.BMP"},
      {"All Files", "*.*"},
  };
  std::error_code error;
  const fs::path photos = dataFolder / "Photos";
  // A filesystem error counts as no Photos folder, so the dialog then opens in the data folder
  // itself.
  request.folder = (fs::is_directory(photos, error) ? photos : dataFolder).string();
  return request;
}

std::string keptPhotoPath(const fs::path& chosen, const fs::path& dataFolder) {
  std::error_code error;
  const fs::path file = fs::weakly_canonical(chosen, error);
  if (error) return chosen.string();
  const fs::path folder = fs::weakly_canonical(dataFolder, error);
  if (error) return chosen.string();
  const fs::path relative = file.lexically_relative(folder);
  // Outside the folder the relative path climbs out of it.
  if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
    return chosen.string();
  // For example, data folder D:/club and chosen D:/club/Photos/a.jpg give Photos/a.jpg, with '/'
  // as the separator.
  return relative.generic_string();
}

}  // namespace exercises
