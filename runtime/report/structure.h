// Report structures: the bands of a report and their controls before the program binds them,
// read from the declarative text under resources/reports/ that is linked into the program
// (the format is in docs/resources.md).
//
// Lengths are in thousandths of an inch. The page header, page footer and form bands stand at
// their own place on the page; the detail band and a group's header and footer flow one under
// another in the report's body, their x an offset from the body's left edge. Controls stand
// at offsets from their band's top-left corner. Colours are blue-green-red numbers (0x1F1F1F).
//
// Structures are immutable once parsed; any thread may read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/picture.h"
#include "runtime/report/fonts.h"

namespace rt::report {

constexpr int kNoColor = -1;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

enum class ControlType {
  String,  // one line: a fixed text, a bound value, a count or the page number
  Text,    // a text box: its text wrapped into lines, clipped to the box or growing with them
  Line,    // from (x, y) to (x + width, y + height)
  Box,
  Image,  // `text` is the image's path ("images\x.png")
};

enum class Align { Left, Center, Right };

// When a count starts again from 0: never, on each new page, on each new group.
enum class CountReset { None, Never, Page, Group };

struct ReportControl {
  ControlType type = ControlType::String;
  std::string use;  // "?COU1:COURSES", "?REPORTDATESTAMP:2"; may be empty
  Rect at;
  std::string text;  // a fixed text; an image's path
  std::optional<Picture> picture;
  Font font;             // name and size empty: the band's
  int color = kNoColor;  // text or pen; kNoColor: black
  int fill = kNoColor;   // a box's inside; kNoColor: none
  Align align = Align::Left;
  CountReset count = CountReset::None;  // not None: a count of the detail lines printed
  bool pageNumber = false;              // shows the page's number
  bool grow = false;                    // a text box that grows to show all its lines
  // A string whose text does not fit its box in the designed size prints in the largest
  // smaller size that fits (whole points, down to kSmallestFitSize), on the designed baseline.
  bool fit = false;
};
constexpr int kSmallestFitSize = 6;

enum class BandKind { Form, Header, Detail, GroupHeader, GroupFooter, Footer };
constexpr int kBandKinds = 6;

struct Band {
  BandKind kind = BandKind::Detail;
  bool present = false;
  Rect at;
  Font font;
  bool split = false;  // may continue on the next page when it does not fit
  std::vector<ReportControl> controls;
};

enum class Orientation { Portrait, Landscape };

struct ReportStructure {
  std::string module;                          // "crewledger$crewledger004"
  std::string label;                           // "P7$REPORT"
  std::string title;                           // the print job's name: "courses Report"
  Rect body;                                   // where flowing bands go, on the page
  Font font;                                   // the report's font
  int paperWidth = 8500, paperHeight = 11000;  // the paper as it stands (turned when landscape)
  Orientation orientation = Orientation::Portrait;
  std::string breakOn;  // the variable whose change closes a group; empty: no groups
  Band bands[kBandKinds];

  const Band& band(BandKind kind) const { return bands[static_cast<int>(kind)]; }
};

// Parses the text of one module's report structures. `module` is the module key the text must
// declare; empty takes whatever key the text declares. On success replaces *out; on failure
// returns false, leaves *out alone and says where in `error` ("line 12: ..."). Either pointer
// may be null.
bool parseReports(std::string_view module, std::string_view text, std::vector<ReportStructure>* out,
                  std::string* error);

// The report structure linked into the program under (module, label); null when there is none.
const ReportStructure* findReport(std::string_view module, std::string_view label);

}  // namespace rt::report
