#include "desktop/page_painter.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "desktop/qt_support.h"

namespace desktop {

namespace rr = rt::report;

namespace {

// Lines have no width in the model: a hundredth of an inch, as a printer draws a thin rule.
constexpr double kLineWidth = 10.0;

QColor colorOf(int bgr) {
  if (bgr < 0) return Qt::black;
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QRectF rectOf(const rr::Rect& r) { return QRectF(r.x, r.y, r.width, r.height); }

QString fileName(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                       : printer.printerName();
}

}  // namespace

QFont reportFont(const rr::Font& font, int dpi, int face) {
  const rr::Face drawn = rr::face(face < 0 ? rr::firstFace(font) : face);
  QFont f(QString::fromUtf8(drawn.family));
  // A point is 1000/72 thousandths of an inch; Qt turns points into dots at the device's dpi.
  f.setPointSizeF(font.size * 1000.0 / std::max(dpi, 1));
  f.setBold(drawn.bold);
  f.setItalic(drawn.italic);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  // The engine chose the face for every character: a glyph from another family would not be
  // as wide as measured.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
  return f;
}

void paintPage(QPainter& painter, const rr::PageModel& model, const rr::Page& page, double scale) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(scale, scale);
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;

  for (const rr::PageBox& box : page.boxes) {
    painter.setPen(QPen(colorOf(box.color), kLineWidth));
    painter.setBrush(box.fill == rr::kNoColor ? QBrush(Qt::NoBrush) : QBrush(colorOf(box.fill)));
    painter.drawRect(rectOf(box.at));
  }
  painter.setBrush(Qt::NoBrush);
  for (const rr::PageImage& image : page.images) {
    const QPixmap pixmap = readPixmap(image.path);
    if (!pixmap.isNull()) painter.drawPixmap(rectOf(image.at), pixmap, QRectF(pixmap.rect()));
  }
  for (const rr::PageLine& line : page.lines) {
    painter.setPen(QPen(colorOf(line.color), kLineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
  }
  // The fonts of this page, made once per report font and face.
  std::map<std::pair<int, int>, QFont> fonts;
  const auto fontOf = [&](int fontIndex, int face) -> const QFont& {
    const auto key = std::make_pair(fontIndex, face);
    auto found = fonts.find(key);
    if (found == fonts.end()) {
      const rr::Font& font = model.fonts[static_cast<std::size_t>(fontIndex)];
      found = fonts.emplace(key, reportFont(font, dpi, face)).first;
    }
    return found->second;
  };
  for (const rr::PageText& text : page.texts) {
    if (text.font < 0 || text.font >= static_cast<int>(model.fonts.size())) continue;
    const rr::Font& font = model.fonts[static_cast<std::size_t>(text.font)];
    const double baseline = text.box.y + text.drop + rr::ascent(font);
    painter.setPen(colorOf(text.color));
    // On one line from its left edge, its top at the top of its box, cut off at the box; each
    // part in its own face from where the engine measured it to start.
    painter.setClipRect(rectOf(text.box));
    if (text.runs.empty()) {
      painter.setFont(fontOf(text.font, -1));
      painter.drawText(QPointF(text.left, baseline), qs(text.text));
    }
    for (const rr::TextRun& run : text.runs) {
      painter.setFont(fontOf(text.font, run.face));
      painter.drawText(QPointF(text.left + run.x, baseline),
                       qs(std::string_view(text.text).substr(run.begin, run.end - run.begin)));
    }
    painter.setClipping(false);
  }
  painter.restore();
}

bool printPages(QPrinter& printer, const rr::PageModel& model, const std::vector<int>& pages,
                std::string* error) {
  const QPageLayout keptLayout = printer.pageLayout();
  const bool keptFullPage = printer.fullPage();
  const QString keptName = printer.docName();

  printer.setDocName(qs(model.title));
  // The model places everything from the paper's corner, margins included.
  printer.setFullPage(true);
  const QPageSize paper(QSizeF(std::min(model.paperWidth, model.paperHeight) / 1000.0,
                               std::max(model.paperWidth, model.paperHeight) / 1000.0),
                        QPageSize::Inch, QString(), QPageSize::FuzzyOrientationMatch);
  const QPageLayout::Orientation orientation = model.orientation == rr::Orientation::Landscape
                                                   ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait;
  // A printer without this paper prints on its own: the pages are still all there.
  (void)printer.setPageLayout(QPageLayout(paper, orientation, QMarginsF()));

  bool ok = true;
  QPainter painter;
  if (!painter.begin(&printer)) {
    ok = false;
    if (error)
      *error = "The printer " + fileName(printer).toStdString() + " did not start the job.";
  }
  const double scale = printer.resolution() / 1000.0;
  bool first = true;
  for (int number : pages) {
    if (!ok) break;
    if (number < 1 || number > static_cast<int>(model.pages.size())) continue;
    if (!first && !printer.newPage()) {
      ok = false;
      if (error) *error = "The printer " + fileName(printer).toStdString() + " refused a page.";
      break;
    }
    first = false;
    paintPage(painter, model, model.pages[static_cast<std::size_t>(number - 1)], scale);
  }
  if (painter.isActive() && !painter.end() && ok) {
    ok = false;
    if (error)
      *error = "The printer " + fileName(printer).toStdString() + " did not finish the job.";
  }
  if (ok &&
      (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)) {
    ok = false;
    if (error) *error = "The printer " + fileName(printer).toStdString() + " failed.";
  }

  (void)printer.setPageLayout(keptLayout);
  printer.setFullPage(keptFullPage);
  printer.setDocName(keptName);
  return ok;
}

}  // namespace desktop
