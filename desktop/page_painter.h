// Drawing a report's page model: one function paints a page onto any QPainter (the preview on
// screen, a printer, a PDF file, an image), so that every output shows the same page; and the
// print job that sends chosen pages to a printer. GUI thread only (Qt's fonts and printers).
#pragma once

#include <QFont>
#include <string>
#include <vector>

#include "runtime/report/page.h"

class QPainter;
class QPrinter;

namespace desktop {

// The font a part of a report text is drawn in: `face` (fonts.h; -1: the font's first face,
// Liberation Sans, which the report engine measures every report font with) in the model's
// size and exactly the face's style, kerning off, unhinted, and never another family in its
// place, so that a text drawn from its left edge ends where the engine measured it. Sized for
// a painter that draws in thousandths of an inch on a device of `dpi` dots to the inch.
QFont reportFont(const rt::report::Font& font, int dpi, int face = -1);

// Paints `page` of `model` with the paper's top-left corner at the painter's origin, `scale`
// device pixels to the thousandth of an inch. Draws what the model holds (boxes, images,
// lines, texts in that order), not the paper itself. Leaves the painter's state as it was.
void paintPage(QPainter& painter, const rt::report::PageModel& model, const rt::report::Page& page,
               double scale);

// Sends `pages` (numbered from 1, in the order given) of `model` to `printer` as one job named
// after the model's title, on the model's paper and orientation; the printer's own page layout
// is put back afterwards. False, with the reason in `error`, when the printer refused; a page
// number outside the model is skipped.
bool printPages(QPrinter& printer, const rt::report::PageModel& model,
                const std::vector<int>& pages, std::string* error);

}  // namespace desktop
