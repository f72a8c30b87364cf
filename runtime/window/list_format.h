// The columns of a list as its format string gives them: "80L(2)|M~Last Name~@s20@" is a
// column 80 dialog units wide, left-aligned with an indent of 2, a right border, resizable,
// headed "Last Name", its cells shown through the picture s20.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::window {

struct ListColumn {
  std::string header;
  int width = 0;         // dialog units; 0 when the format gives none
  char alignment = 'L';  // 'L', 'R', 'C' or 'D' (decimal), as the format writes it
  std::string picture;   // without its '@' marks; empty: the value as it is
};

// Columns begin with a width and an alignment letter. A group's header ("[...]~Group~") is
// not a column's. A format with no such column is read as '|'-separated headers.
std::vector<ListColumn> parseListFormat(std::string_view format);

}  // namespace rt::window
