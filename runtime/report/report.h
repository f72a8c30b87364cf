// The report engine: prints a report structure's bands into a page model, page by page.
//
// A report procedure builds a Report from its structure, binds the controls that show its
// fields and locals (and the group break's variable), opens it, prints the detail band once
// per record and closes it; close() hands over the finished pages:
//
//   rt::report::Report report(*rt::report::findReport("crewledger$crewledger004", "P7$REPORT"));
//   (void)report.bind("?COU1:COURSES", [&] { return std::string(courses.name()); });
//   report.open();
//   (void)report.setText("?REPORTDATESTAMP:2", today);
//   for (each record) report.printDetail();
//   std::shared_ptr<const rt::report::PageModel> pages = report.close();
//
// What the engine does:
// - A page starts when a band first needs room on it: the form band and the page header print
//   then, with the values bound at that moment; the page footer prints when the page is full
//   or the report closes. Detail and group bands flow down the body one under another; a band
//   that does not fit the room left starts a new page. A band marked `split` prints what fits
//   (whole items: whole lines of its text boxes) and goes on at the top of the next body; any
//   other band moves whole to the next page, and one taller than the body is cut at its end.
// - With a group break, printDetail() first reads the break variable: on a change the open
//   group closes with its group footer, and a new one opens with its group header. close()
//   closes the last group.
// - A count goes up by one each time the detail band prints, before the detail is formatted
//   (a count in the detail numbers its lines 1, 2, 3 ...). It starts again from 0 after each
//   page footer (reset `page`), when a group opens (reset `group`), or never.
// - A control shows, by the first that applies: the text setText() gave it; the page number;
//   its count; its bound value through its picture; the structure's text. A value formatted
//   through a picture loses its surrounding blanks (a text picture only its trailing ones).
// - A string marked `fit` whose text is wider than its box prints in the largest smaller size
//   that fits, point by point (at least kSmallestFitSize), its baseline where the designed size
//   has it.
// - A text box wraps its text to its width (fonts.h); it shows the lines its height holds (at
//   least one), or all of them when it grows: the band grows with it, and the controls below
//   it move down.
//
// A Report belongs to the thread that prints it; its bindings are called on that thread, during
// printDetail() and close(). The PageModel it hands over is immutable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/page.h"
#include "runtime/report/structure.h"

namespace rt::report {

class Report {
 public:
  // A bound value as text; a date, a time or a number as its number ("82000").
  using Value = std::function<std::string()>;

  // The structure must outlive the report (linked structures live as long as the program).
  explicit Report(const ReportStructure& structure);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  const ReportStructure& structure() const { return *structure_; }

  // Binds every control with this use name (any case), and the group break when it is on this
  // variable. False when nothing has the name.
  [[nodiscard]] bool bind(std::string_view use, Value value);
  // From now on the controls with this use name show this text. False when none has the name.
  [[nodiscard]] bool setText(std::string_view use, std::string text);

  // Starts a run: no pages yet, every count 0, no group open.
  void open();
  bool isOpen() const { return open_; }
  // Prints the detail band with the current values of its bindings. Nothing when not open.
  void printDetail();
  // Ends the run: the last group's footer, the last page's footer. The pages, in a model that
  // no longer changes; empty (no pages) when nothing printed; null when the report was not open.
  std::shared_ptr<const PageModel> close();

 private:
  struct Control;
  struct Fragment;

  void startPage();
  void finishPage();
  void openGroup();
  void closeGroup();
  void printFlowing(BandKind kind, bool tallies);
  void printAt(BandKind kind);
  int fontIndex(const Font& font);  // into fonts_, added when new
  int bandHeight(BandKind kind) const;
  // Lays the band out into `f`, which is emptied first (its storage kept).
  void layout(BandKind kind, Fragment& f) const;
  // Lays the band out after the items `into` holds, shifted by (dx, dy); its height.
  int layoutInto(BandKind kind, Page& into, int dx, int dy) const;
  // One text of a control, at `box` on the page.
  void addText(const Control& control, Page& into, std::string&& text, Rect box, int color) const;
  void place(Fragment& fragment, int dx, int dy, int below);
  std::string valueOf(const Control& control) const;
  std::vector<std::string> linesOf(const Control& control) const;

  const ReportStructure* structure_;
  std::vector<Control> controls_[kBandKinds];
  std::vector<Control*> counting_;  // the controls with a count, which every detail tallies
  // Per band: whether a control grows (the band's height then depends on what it prints), and
  // whether it has a text box to wrap.
  bool growing_[kBandKinds] = {};
  bool wraps_[kBandKinds] = {};
  std::vector<Font> fonts_;  // the controls' fonts, resolved
  Value breakValue_;
  std::shared_ptr<PageModel> model_;  // the run's pages while open
  bool open_ = false;
  bool pageOpen_ = false;
  bool groupOpen_ = false;
  std::string groupValue_;
  int cursor_ = 0;  // where the next flowing band goes on the page
  // A flowing band laid out before it is placed (one that does not fit the room left), kept
  // from band to band so that printing one allocates nothing but its texts. The bands printed
  // at a place (a page footer, form and header, which such a band may cause while it waits)
  // and the flowing bands that fit go straight onto the page.
  std::unique_ptr<Fragment> flowing_;
  // Texts the last finished page held: the next is made ready for as many, as pages of one
  // report hold much the same.
  std::size_t textsPerPage_ = 0;
};

}  // namespace rt::report
