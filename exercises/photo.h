// An exercise's photo: the file dialog that chooses it and the path kept with the exercise.
//
// The dialog opens in the "Photos" folder of the data folder (the working folder) when there
// is one, without ever changing the working folder: other threads keep opening their data
// files and the INI file there while it is open. A chosen file inside the data folder is kept
// relative to it, so that a data folder moved whole keeps its photos; any other file keeps its
// absolute path.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/host.h"

namespace exercises {

// The dialog of the photo button, opening in `dataFolder`'s "Photos" folder (or in
// `dataFolder` itself when it has none).
rt::FileDialogRequest photoDialog(const std::filesystem::path& dataFolder);

// The path to keep for `chosen`: relative to `dataFolder` (with '/' between its parts) when it
// lies inside it, else `chosen` as it is.
std::string keptPhotoPath(const std::filesystem::path& chosen,
                          const std::filesystem::path& dataFolder);

}  // namespace exercises
