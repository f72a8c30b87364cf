// The columns of a list as its format string gives them: "80L(2)|M~Last Name~@s20@" is a
// column 80 dialog units wide, left-aligned with an indent of 2, a right border, resizable,
// headed "Last Name", its cells shown through the picture s20. The one reader of list formats:
// the browse manager takes its pictures from it, the desktop host its columns' looks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/structure.h"

namespace rt::window {

struct ListColumn {
  std::string header;
  int width = 0;         // dialog units; 0 when the format gives none
  char alignment = 'L';  // 'L', 'R', 'C' or 'D' (decimal), a lowercase letter read as its capital
  std::string picture;   // without its '@' marks; empty: the value as it is
  int indent = 0;        // dialog units from the edge the column aligns to
  char headerAlignment = 'L';      // as `alignment`; the column's own unless the header gives one
  bool rightBorder = false;        // '|'
  bool resizable = false;          // 'M'
  bool underlined = false;         // '_': its header underlined, a line under each of its cells
  bool fixed = false;              // 'F': stays in place when the list scrolls sideways
  int headerText = kDefaultColor;  // blue-green-red; kDefaultColor: the list's own
  int headerBackground = kDefaultColor;
};

// Columns begin with a width and an alignment letter, with an indent in brackets right after;
// the header stands between '~', followed by its own alignment where it differs ("~No.~C(0)");
// '|' draws a border on the column's right, 'M' lets the user resize it, '_' underlines it,
// 'F' keeps it in place when the list scrolls sideways (a fixed column), HT(colour) and
// HB(colour) give the header's text and background, '@' marks the picture. Only a column's
// first header and picture count, and a group's header and modifiers ("[...]|~Group~") are not
// its last column's. An unclosed mark takes the rest of the format. A format with no column is
// read as '|'-separated headers ("Name|Team"). Any thread.
std::vector<ListColumn> parseListFormat(std::string_view format);

}  // namespace rt::window
