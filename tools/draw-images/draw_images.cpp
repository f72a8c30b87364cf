// Draws every image the program shows (window icon, toolbar pictograms, stock button icons and
// the frame's wallpaper) with QPainter and writes them into resources/images/, so the pictures
// are our own and can be remade at any time.
//
//   draw_images [OUTPUT_FOLDER] [--preview PREVIEW.png]
//
// Pictograms are designed on a 100 x 100 grid and scaled to the size each file needs. Fills are
// saturated mid-tones with a darker outline of the same hue, so one drawing reads on both the
// dark (262626H) and the light (C0C0C0H) toolbar.
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Drawing context: the pixel size of the image being drawn, and how many grid units one pixel
// covers (outlines are given in pixels so they stay one pixel wide at every size).
struct Ctx {
  // Pixel width and height of the square image; every pictogram is square.
  int size;
  // Grid units per pixel, 100 / size: a 25-pixel image gives 4, a 16-pixel one 6.25. Multiplying a
  // pixel width by it gives the pen width in the scaled painter's units.
  double u;
  // True only for the 16-pixel icon sizes, where fine details are dropped because they would blur
  // into a smudge.
  bool small() const { return size < 24; }
};

using DrawFn = std::function<void(QPainter&, const Ctx&)>;

// Each fill colour has a darker partner used for its outline; the pairs are chosen by the drawing
// functions below, not enforced here.
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kBlueLight(0x64, 0xB5, 0xF6);
const QColor kBlueDark(0x0D, 0x47, 0xA1);
const QColor kIndigo(0x5C, 0x6B, 0xC0);
const QColor kIndigoDark(0x1A, 0x23, 0x7E);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kGreenDark(0x1B, 0x5E, 0x20);
const QColor kSheetGreen(0x21, 0xA3, 0x66);
const QColor kSheetGreenDark(0x0E, 0x5C, 0x36);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kRedDark(0x8E, 0x1B, 0x1B);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kOrangeDark(0x8A, 0x4B, 0x00);
const QColor kYellow(0xFF, 0xC1, 0x07);
const QColor kGold(0xF5, 0xB8, 0x2E);
const QColor kGoldDark(0x8A, 0x5A, 0x00);
const QColor kTeal(0x00, 0xAC, 0xC1);
const QColor kTealDark(0x00, 0x5F, 0x6B);
const QColor kWhite(0xFA, 0xFA, 0xFA);
const QColor kPaleBlue(0xE3, 0xF2, 0xFD);
const QColor kSlate(0x78, 0x90, 0x9C);
const QColor kSlateLight(0xB0, 0xBE, 0xC5);
const QColor kInk(0x26, 0x32, 0x38);
const QColor kBrown(0x8D, 0x6E, 0x63);
const QColor kBrownDark(0x3E, 0x27, 0x23);
const QColor kSkin(0xFF, 0xCC, 0x80);
const QColor kSkinDark(0x8D, 0x5B, 0x2E);

// Fills a shape and outlines it `linePx` pixels wide.
void shape(QPainter& p, const Ctx& c, const QPainterPath& path, const QColor& fill,
           const QColor& line, double linePx = 1.0) {
  p.setBrush(fill);
  if (linePx > 0) {
    // The painter is scaled by size / 100, so the pen is given in grid units; multiplying by `u`
    // makes it `linePx` pixels wide, e.g. 1 px at 25 px becomes a 4-unit pen. The stroke is
    // centred on the path edge, so half of it lies outside the fill.
    p.setPen(QPen(line, linePx * c.u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  } else {
    // A zero or negative width draws the fill alone, which is how shapes with the same fill and
    // line colour avoid a thickened edge.
    p.setPen(Qt::NoPen);
  }
  p.drawPath(path);
}

// A centre line turned into a solid band `width` grid units wide.
QPainterPath band(const QPainterPath& centre, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  stroker.setJoinStyle(Qt::RoundJoin);
  // The stroker returns the outline of the stroke, whose pieces can overlap at joins; `simplified`
  // merges them so filling and outlining the band gives one clean edge.
  return stroker.createStroke(centre).simplified();
}

// A bare segment, used only as a centre line for `band`.
QPainterPath line(QPointF a, QPointF b) {
  QPainterPath path(a);
  path.lineTo(b);
  return path;
}

QPainterPath circle(QPointF centre, double r) {
  QPainterPath path;
  path.addEllipse(centre, r, r);
  return path;
}

QPainterPath roundRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(points));
  // Closing the subpath makes the outline return from the last point to the first.
  path.closeSubpath();
  return path;
}

QPointF onCircle(QPointF centre, double r, double deg) {
  const double a = deg * M_PI / 180.0;
  // The y term is subtracted because image y grows downwards, so angles run counter-clockwise on
  // screen as Qt's arcs do. For example centre (50, 50), r 10, 90 degrees gives (50, 40), straight
  // up.
  return {centre.x() + r * std::cos(a), centre.y() - r * std::sin(a)};
}

// An arc (angles as Qt counts them: counter-clockwise from three o'clock) ending in an
// arrowhead that points along the direction of the sweep.
QPainterPath arcArrow(QPointF centre, double r, double startDeg, double sweepDeg, double width,
                      double head) {
  // Converts a length of 0.55 head along the arc into degrees. For the reset arrows, head 14 and r
  // 33 give 14 * 0.55 / 33 = 0.233 rad, about 13.4 degrees.
  const double headDeg = (head * 0.55 / r) * 180.0 / M_PI;  // the head covers the arc's end
  // The body is shortened by that angle from the end in the direction of the sweep; a sweep of
  // -150 becomes about -136.6, so the arrowhead sits on the freed part of the arc.
  const double bodySweep = sweepDeg > 0 ? sweepDeg - headDeg : sweepDeg + headDeg;
  QPainterPath arc;
  arc.arcMoveTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), startDeg);
  arc.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), startDeg, bodySweep);
  // A flat cap ends the band exactly at the arc end, so no rounded lip shows beside the
  // arrowhead's base.
  QPainterPath result = band(arc, width, Qt::FlatCap);

  const double endDeg = startDeg + bodySweep;
  const double a = endDeg * M_PI / 180.0;
  const QPointF base = onCircle(centre, r, endDeg);
  const QPointF radial(std::cos(a), -std::sin(a));
  // This is the derivative of `onCircle` with respect to the angle, normalised; it is reversed
  // below for clockwise sweeps so the tip always leads.
  QPointF along(-std::sin(a), -std::cos(a));  // direction of growing angle
  if (sweepDeg < 0) along = -along;
  // The head is a triangle whose base spans head units each side of the arc, across it, with the
  // tip 1.1 head ahead; for head 14 that is 28 units wide against a 12-unit band.
  const QPointF tip = base + along * head * 1.1;
  result = result.united(polygon({base + radial * head, tip, base - radial * head}));
  return result.simplified();
}

// A person pictogram: round head over rounded shoulders; `top` is the top of the head.
QPainterPath personHead(double cx, double top, double s) {
  // Centred 14 s below `top` with radius 13 s, so the head's top edge is at top + s and its bottom
  // at top + 27 s, 4 s above the shoulders.
  return circle(QPointF(cx, top + 14 * s), 13 * s);
}

QPainterPath personBody(double cx, double top, double s) {
  QPainterPath body;
  const QRectF shoulders(cx - 25 * s, top + 31 * s, 50 * s, 42 * s);
  // Starts at the bottom left, rises to the middle of the shoulder box, arcs clockwise from nine
  // o'clock over the top to three o'clock, then drops to the bottom right; closing the path gives
  // a flat base at top + 72 s.
  body.moveTo(cx - 25 * s, top + 72 * s);
  body.lineTo(cx - 25 * s, shoulders.center().y());
  body.arcTo(shoulders, 180, -180);
  body.lineTo(cx + 25 * s, top + 72 * s);
  body.closeSubpath();
  return body;
}

void person(QPainter& p, const Ctx& c, double cx, double top, double s, const QColor& fill,
            const QColor& line) {
  // The body is drawn first so the head's outline lies over the shoulders where they meet.
  shape(p, c, personBody(cx, top, s), fill, line);
  shape(p, c, personHead(cx, top, s), fill, line);
}

// A four-pointed sparkle.
QPainterPath sparkle(QPointF centre, double r) {
  // The inner corners sit at 0.28 r on both axes, which gives the narrow waist between the four
  // points.
  const double k = r * 0.28;
  return polygon({centre + QPointF(0, -r), centre + QPointF(k, -k), centre + QPointF(r, 0),
                  centre + QPointF(k, k), centre + QPointF(0, r), centre + QPointF(-k, k),
                  centre + QPointF(-r, 0), centre + QPointF(-k, -k)});
}

// ---- the pictograms ----

void drawBell(QPainter& p, const Ctx& c) {
  // Alarm waves on both sides of the bell, left out where they would only blur.
  if (c.size >= 24) {
    // Two arcs per side, radii 36 and 46 around (50, 44), each 56 degrees wide: -28 to 28 on the
    // right and 152 to 208 on the left, so each pair is centred on the horizontal.
    for (int side : {-1, 1}) {
      for (double r : {36.0, 46.0}) {
        QPainterPath arc;
        const QRectF box(50 - r, 44 - r, 2 * r, 2 * r);
        const double start = side > 0 ? -28.0 : 152.0;
        arc.arcMoveTo(box, start);
        arc.arcTo(box, start, 56);
        shape(p, c, band(arc, 6.5), kRed, kRedDark);
      }
    }
  }
  // `w` is only tested against 1.0 below; at 16 px it switches on a stretch of 1.16 across and
  // 1.08 down.
  const double w = c.size >= 24 ? 1.0 : 0.86;  // a fuller bell when there are no waves
  // Translate, scale, translate back scales about the centre (50, 50), so the enlarged bell stays
  // centred instead of growing towards the bottom right.
  QTransform t;
  t.translate(50, 50);
  t.scale(w == 1.0 ? 1.0 : 1.16, w == 1.0 ? 1.0 : 1.08);
  t.translate(-50, -50);
  p.save();
  // Combining with the painter's existing size / 100 scale keeps the grid-to-pixel mapping;
  // `restore` below removes the stretch again.
  p.setTransform(t, true);
  shape(p, c, circle(QPointF(50, 15), 7), kGold, kGoldDark);
  QPainterPath body;
  body.moveTo(20, 74);
  body.cubicTo(27, 66, 29, 60, 29, 46);
  body.cubicTo(29, 30, 38, 19, 50, 19);
  body.cubicTo(62, 19, 71, 30, 71, 46);
  body.cubicTo(71, 60, 73, 66, 80, 74);
  body.closeSubpath();
  // The clapper is drawn before the body so the body covers its upper part and only the lower half
  // shows below the rim.
  shape(p, c, circle(QPointF(50, 82), 9), kOrange, kOrangeDark);
  // Uniting the dome with the rim bar makes one outline around both, with no seam line where they
  // touch.
  shape(p, c, body.united(roundRect(15, 70, 70, 11, 5.5)), kGold, kGoldDark);
  // Light falling on the dome.
  QPainterPath shine;
  shine.moveTo(37, 60);
  shine.cubicTo(37, 48, 37, 36, 45, 29);
  // This pen width is in grid units, not multiplied by `u`, so the shine scales with the picture
  // rather than staying one pixel.
  p.setPen(QPen(QColor(255, 255, 255, 170), 5.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shine);
  p.restore();
}

void drawCalendar(QPainter& p, const Ctx& c) {
  const QPainterPath page = roundRect(11, 16, 78, 76, 9);
  // The page is first filled without an outline so the header painted next does not cover the
  // edge.
  shape(p, c, page, kWhite, kInk, 0);
  p.save();
  // Clipping to the rounded page keeps the square red header inside the page's rounded top
  // corners.
  p.setClipPath(page);
  p.fillRect(QRectF(11, 16, 78, 22), kRed);
  p.restore();
  // The outline is drawn again with a transparent fill so it lies on top of the header; the binder
  // rings after it overlap the page's top edge.
  shape(p, c, page, Qt::transparent, kInk);
  for (const double x : {28.0, 64.0}) shape(p, c, roundRect(x, 6, 9, 21, 4.5), kSlate, kInk);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      // One cell of the 3 by 4 grid, second row third column, is marked red as the chosen day.
      const QColor cell = (row == 1 && col == 2) ? kRed : kSlate;
      p.fillRect(QRectF(20 + col * 16, 47 + row * 14, 11, 9), cell);
    }
  }
}

void drawCamera(QPainter& p, const Ctx& c) {
  // The body and the viewfinder bump are united so they share one outline.
  const QPainterPath body = roundRect(5, 30, 90, 60, 11).united(roundRect(30, 17, 38, 24, 5));
  shape(p, c, body, kSlate, kInk);
  shape(p, c, circle(QPointF(50, 60), 23), kWhite, kInk);
  shape(p, c, circle(QPointF(50, 60), 14), kBlue, kBlueDark);
  p.fillRect(QRectF(75, 38, 11, 8), kYellow);
  if (!c.small()) shape(p, c, circle(QPointF(45, 55), 4), kWhite, kWhite, 0);
}

void drawDelete(QPainter& p, const Ctx& c) {
  // Banding the rounded rectangle's outline gives a hollow handle ring 6 units thick rather than a
  // solid block.
  shape(p, c, band(roundRect(38, 8, 24, 16, 5), 6), kRed, kRedDark);
  shape(p, c, roundRect(14, 19, 72, 11, 4), kRed, kRedDark);
  QPainterPath can;
  can.moveTo(22, 34);
  can.lineTo(78, 34);
  can.lineTo(72, 89);
  can.quadTo(71.5, 93, 67, 93);
  can.lineTo(33, 93);
  can.quadTo(28.5, 93, 28, 89);
  can.closeSubpath();
  shape(p, c, can, kRed, kRedDark);
  p.setPen(QPen(kWhite, 6, Qt::SolidLine, Qt::RoundCap));
  for (const double x : {39.0, 50.0, 61.0}) p.drawLine(QPointF(x, 45), QPointF(x, 82));
}

void drawEdit(QPainter& p, const Ctx& c) {
  p.save();
  p.translate(50, 50);
  // The pencil is laid out along the x axis from -47 to 47 and then turned, so its tip at +x
  // points to the upper right.
  p.rotate(-45);
  shape(p, c, roundRect(-47, -11, 20, 22, 5), QColor(0xF4, 0x8F, 0xB1), QColor(0x88, 0x0E, 0x4F));
  shape(p, c, roundRect(-31, -11, 9, 22, 1), kSlateLight, kInk);
  shape(p, c, roundRect(-22, -11, 48, 22, 1), kYellow, kOrangeDark);
  p.fillRect(QRectF(-22, -2, 48, 4), QColor(0xE6, 0x9A, 0x00));
  shape(p, c, polygon({{26, -11}, {47, 0}, {26, 11}}), QColor(0xFF, 0xE0, 0xB2), kOrangeDark);
  shape(p, c, polygon({{39, -4.2}, {47, 0}, {39, 4.2}}), kInk, kInk, 0);
  p.restore();
}

void drawSheet(QPainter& p, const Ctx& c) {
  const QPainterPath sheet = roundRect(8, 10, 84, 80, 7);
  shape(p, c, sheet, QColor(0xE8, 0xF5, 0xE9), kSheetGreenDark, 0);
  p.save();
  p.setClipPath(sheet);
  p.fillRect(QRectF(8, 10, 84, 20), kSheetGreen);  // the header row
  p.fillRect(QRectF(8, 10, 18, 80), kSheetGreen);  // the row numbers
  p.restore();
  // Grid lines are at least 4 grid units, one pixel at 25 px; at smaller sizes `u` is larger and
  // keeps them one pixel.
  p.setPen(QPen(kSheetGreen, std::max(4.0, 1.0 * c.u)));
  for (const double x : {48.0, 70.0}) p.drawLine(QPointF(x, 30), QPointF(x, 90));
  for (const double y : {50.0, 70.0}) p.drawLine(QPointF(26, y), QPointF(92, y));
  // The sheet outline is drawn last so the header, row numbers and grid lines cannot cover it.
  shape(p, c, sheet, Qt::transparent, kSheetGreenDark, 1.4);
}

void drawHistory(QPainter& p, const Ctx& c) {
  const QPointF centre(52, 52);
  // The face has no outline; the arrow drawn after it forms the rim.
  shape(p, c, circle(centre, 31), kPaleBlue, kPaleBlue, 0);
  // The hands.
  const QPainterPath hands =
      band(line(centre, QPointF(52, 31)), 7).united(band(line(centre, QPointF(66, 61)), 7));
  shape(p, c, hands, kInk, kInk, 0);
  // An arrow running back (counter-clockwise) round the face.
  shape(p, c, arcArrow(centre, 36, -112, 292, 10, 12), kBlue, kBlueDark);
}

void drawResearch(QPainter& p, const Ctx& c) {
  person(p, c, 38, 8, 1.0, kBlue, kBlueDark);
  const QPointF lens(68, 66);
  // The handle is drawn before the lens so the ring covers its inner end.
  shape(p, c, band(line(QPointF(79, 77), QPointF(92, 90)), 10), kOrange, kOrangeDark);
  shape(p, c, circle(lens, 14), QColor(0xE1, 0xF5, 0xFE, 230), kInk, 0);
  // The glass, radius 14, reaches one unit under the ring's inner edge at 13, so no gap shows
  // between them.
  QPainterPath ring = circle(lens, 20).subtracted(circle(lens, 13));
  shape(p, c, ring, kOrange, kOrangeDark);
}

void drawInformation(QPainter& p, const Ctx& c) {
  shape(p, c, circle(QPointF(50, 50), 44), kBlue, kBlueDark);
  shape(p, c, circle(QPointF(50, 27), 8), kWhite, kWhite, 0);
  shape(p, c, roundRect(42, 41, 16, 37, 3), kWhite, kWhite, 0);
}

void drawMoon(QPainter& p, const Ctx& c) {
  // Subtracting an offset circle leaves a crescent opening towards the upper right.
  const QPainterPath moon = circle(QPointF(45, 52), 38).subtracted(circle(QPointF(67, 36), 31));
  shape(p, c, moon, kIndigo, kIndigoDark);
  shape(p, c, sparkle(QPointF(77, 28), 12), kYellow, kOrangeDark, 0.8);
  if (!c.small()) shape(p, c, sparkle(QPointF(88, 56), 7), kYellow, kOrangeDark, 0.6);
}

void drawPlus(QPainter& p, const Ctx& c) {
  shape(p, c, circle(QPointF(50, 50), 44), kGreen, kGreenDark);
  const QPainterPath cross = roundRect(42, 24, 16, 52, 3).united(roundRect(24, 42, 52, 16, 3));
  shape(p, c, cross, kWhite, kWhite, 0);
}

void drawReset(QPainter& p, const Ctx& c) {
  const QPointF centre(50, 50);
  // Two arrows start 180 degrees apart and each sweeps 150 degrees clockwise, leaving two
  // 30-degree gaps between the heads and the next tails.
  shape(p, c, arcArrow(centre, 33, 120, -150, 12, 14), kTeal, kTealDark);
  shape(p, c, arcArrow(centre, 33, 300, -150, 12, 14), kTeal, kTealDark);
}

void drawDirector(QPainter& p, const Ctx& c) {
  const double cx = 50, top = 6, s = 1.2;
  shape(p, c, personBody(cx, top, s), QColor(0x3F, 0x6F, 0xD8), kBlueDark);
  // Shirt collar and tie.
  const double neck = top + 31 * s;
  // The collar and tie offsets are fixed grid units, not multiplied by `s`.
  shape(p, c, polygon({{cx - 11, neck + 1}, {cx + 11, neck + 1}, {cx, neck + 24}}), kWhite, kInk,
        0.8);
  shape(p, c,
        polygon({{cx - 4, neck + 2},
                 {cx + 4, neck + 2},
                 {cx + 5.5, neck + 26},
                 {cx, neck + 33},
                 {cx - 5.5, neck + 26}}),
        kRed, kRedDark, 0.8);
  // The head is drawn after the collar and tie so it covers their top ends.
  shape(p, c, personHead(cx, top, s), kSkin, kSkinDark);
  // Hair.
  QPainterPath hair;
  // This box is the head circle's bounding box: centre top + 14 s and radius 13 s give a top of
  // top + s and a size of 26 s.
  const QRectF headBox(cx - 13 * s, top + 1 * s, 26 * s, 26 * s);
  hair.arcMoveTo(headBox, 0);
  // The arc runs from three o'clock over the top to nine o'clock, and the curve back to the right
  // side at mid-height closes it into a fringe sweeping across the forehead.
  hair.arcTo(headBox, 0, 180);
  hair.cubicTo(cx - 10 * s, top + 8 * s, cx + 6 * s, top + 12 * s, cx + 13 * s, top + 14 * s);
  hair.closeSubpath();
  shape(p, c, hair, QColor(0x5D, 0x40, 0x37), kBrownDark, 0.8);
}

void drawRunner(QPainter& p, const Ctx& c) {
  // All limbs are open subpaths of one path, so a single `band` turns each into an 11-unit stroke
  // with round ends.
  QPainterPath limbs;
  limbs.moveTo(54, 34);  // torso
  limbs.lineTo(45, 60);
  limbs.moveTo(45, 60);  // front leg
  limbs.lineTo(62, 70);
  limbs.lineTo(56, 90);
  limbs.moveTo(45, 60);  // back leg
  limbs.lineTo(33, 74);
  limbs.lineTo(16, 74);
  limbs.moveTo(52, 38);  // front arm
  limbs.lineTo(68, 48);
  limbs.lineTo(80, 38);
  limbs.moveTo(52, 38);  // back arm
  limbs.lineTo(36, 42);
  limbs.lineTo(26, 54);
  // The union and the second simplification merge the overlapping strokes and the head into one
  // outline, so no internal edges show where limbs meet.
  const QPainterPath figure = band(limbs, 11).united(circle(QPointF(64, 17), 10.5));
  shape(p, c, figure.simplified(), kOrange, kOrangeDark);
}

void drawStaff(QPainter& p, const Ctx& c) {
  // The two smaller figures are drawn first so the larger centre figure, set lower, overlaps them.
  person(p, c, 24, 18, 0.74, kBlueLight, kBlueDark);
  person(p, c, 76, 18, 0.74, kBlueLight, kBlueDark);
  person(p, c, 50, 26, 0.96, kBlue, kBlueDark);
}

void drawStatistics(QPainter& p, const Ctx& c) {
  // The L-shaped axis line is banded into a solid shape so it gets a fill and an outline like the
  // bars.
  const QPainterPath axes = band(
      [] {
        QPainterPath a(QPointF(10, 8));
        a.lineTo(10, 90);
        a.lineTo(94, 90);
        return a;
      }(),
      6, Qt::RoundCap);
  shape(p, c, axes, kSlateLight, kInk, 0.8);
  shape(p, c, roundRect(20, 56, 16, 28, 2), kGreen, kGreenDark);
  shape(p, c, roundRect(42, 36, 16, 48, 2), kBlue, kBlueDark);
  shape(p, c, roundRect(64, 16, 16, 68, 2), kOrange, kOrangeDark);
}

void drawSun(QPainter& p, const Ctx& c) {
  const QPointF centre(50, 50);
  QPainterPath rays;
  for (int i = 0; i < 8; ++i) {
    const double deg = i * 45.0;
    // Eight rays at 45-degree steps, each from radius 31 to 44; the disc drawn afterwards covers
    // their inner ends.
    rays.addPath(band(line(onCircle(centre, 31, deg), onCircle(centre, 44, deg)), 9));
  }
  // The ray bands are separate subpaths; simplifying merges them before outlining.
  shape(p, c, rays.simplified(), kOrange, kOrangeDark);
  shape(p, c, circle(centre, 22), kYellow, QColor(0xE6, 0x51, 0x00));
}

void drawTeacher(QPainter& p, const Ctx& c) {
  // The border line of 2.2 pixels is the board's frame, drawn in brown round the green board.
  shape(p, c, roundRect(36, 6, 58, 44, 3), QColor(0x2E, 0x7D, 0x32), kBrown, 2.2);
  p.setPen(QPen(kWhite, 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(48, 18), QPointF(82, 18));
  if (!c.small()) p.drawLine(QPointF(48, 29), QPointF(72, 29));
  shape(p, c, band(line(QPointF(40, 64), QPointF(60, 38)), 4.5), kBrown, kBrownDark, 0.6);
  person(p, c, 28, 34, 0.9, kBlue, kBlueDark);
}

void drawDumbbell(QPainter& p, const Ctx& c) {
  p.save();
  p.translate(50, 50);
  p.rotate(-35);
  shape(p, c, roundRect(-30, -4.5, 60, 9, 2), kSlateLight, kInk);
  for (int side : {-1, 1}) {
    // Inner plates span 21 to 33 units from the centre on each side and outer plates 34 to 44,
    // drawn over the bar that runs from -30 to 30.
    shape(p, c, roundRect(side * 27 - 6, -26, 12, 52, 3.5), kBlue, kBlueDark);
    shape(p, c, roundRect(side * 39 - 5, -18, 10, 36, 3), kBlue, kBlueDark);
  }
  p.restore();
}

void drawVoice(QPainter& p, const Ctx& c) {
  // A head in profile, facing right, and the sound leaving its mouth.
  QPainterPath head;
  head.moveTo(16, 94);
  head.cubicTo(16, 80, 8, 70, 7, 54);
  head.cubicTo(4, 28, 21, 9, 40, 9);
  head.cubicTo(56, 9, 65, 21, 65, 35);
  head.lineTo(73, 52);
  head.quadTo(74, 55, 70, 55);
  head.lineTo(66, 55);
  head.lineTo(66, 63);
  head.cubicTo(66, 70, 61, 73, 54, 73);
  head.lineTo(46, 73);
  head.lineTo(46, 94);
  head.closeSubpath();
  shape(p, c, head, kBlue, kBlueDark);
  const QPointF mouth(68, 52);
  // At 16 px a single arc between the two large radii replaces the pair, which would merge into
  // one blot there.
  for (double r : c.small() ? std::vector<double>{17.0} : std::vector<double>{15.0, 27.0}) {
    QPainterPath arc;
    const QRectF box(mouth.x() - r, mouth.y() - r, 2 * r, 2 * r);
    // Each arc runs from -52 to 52 degrees, centred on the horizontal, so the waves open to the
    // right, away from the face.
    arc.arcMoveTo(box, -52);
    arc.arcTo(box, -52, 104);
    shape(p, c, band(arc, 7.5), kOrange, kOrangeDark);
  }
}

void drawExitDoor(QPainter& p, const Ctx& c) {
  shape(p, c, roundRect(12, 6, 50, 88, 3), kBrown, kBrownDark, 1.2);
  if (!c.small()) {
    p.setPen(QPen(QColor(0x6D, 0x4C, 0x41), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(21, 16, 32, 28));
    p.drawRect(QRectF(21, 54, 32, 30));
  }
  shape(p, c, circle(QPointF(52, 50), 4.5), kYellow, kOrangeDark, 0.6);
  // The triangle starts at x 74, two units before the shaft's flat end at 76, so the union joins
  // them into one arrow outline.
  const QPainterPath arrow = band(line(QPointF(40, 50), QPointF(76, 50)), 13, Qt::FlatCap)
                                 .united(polygon({{74, 30}, {96, 50}, {74, 70}}));
  shape(p, c, arrow.simplified(), kGreen, kGreenDark, 1.2);
}

void drawCancel(QPainter& p, const Ctx& c) {
  shape(p, c, circle(QPointF(50, 50), 44), kRed, kRedDark);
  const QPainterPath cross = band(line(QPointF(32, 32), QPointF(68, 68)), 13)
                                 .united(band(line(QPointF(68, 32), QPointF(32, 68)), 13));
  shape(p, c, cross, kWhite, kWhite, 0);
}

void drawHelp(QPainter& p, const Ctx& c) {
  shape(p, c, circle(QPointF(50, 50), 44), kBlue, kBlueDark);
  QPainterPath hook;
  const QRectF top(35, 19, 30, 30);
  hook.arcMoveTo(top, 170);
  // The hook starts at 170 degrees and sweeps 230 degrees clockwise over the top, ending at -60
  // degrees on the lower right, from where the curve bends into the stem ending at (50, 60).
  hook.arcTo(top, 170, -230);
  hook.quadTo(50, 52, 50, 60);
  shape(p, c, band(hook, 12), kWhite, kWhite, 0);
  shape(p, c, circle(QPointF(50, 76), 7.5), kWhite, kWhite, 0);
}

void drawPrinter(QPainter& p, const Ctx& c) {
  shape(p, c, roundRect(26, 6, 48, 34, 2), kWhite, kInk);
  shape(p, c, roundRect(6, 32, 88, 40, 9), kSlate, kInk);
  shape(p, c, circle(QPointF(80, 44), 4.5), QColor(0x76, 0xFF, 0x03), kGreenDark, 0.6);
  // The dark slot, y 58 to 65, is painted before the printed sheet that starts at y 60, so only
  // its top edge shows above the paper.
  p.fillRect(QRectF(20, 58, 60, 7), kInk);
  shape(p, c, roundRect(26, 60, 48, 34, 2), kWhite, kInk);
  if (!c.small()) {
    p.setPen(QPen(kSlate, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(35, 72), QPointF(65, 72));
    p.drawLine(QPointF(35, 83), QPointF(58, 83));
  }
}

void drawDisk(QPainter& p, const Ctx& c) {
  QPainterPath body;
  // The top-right corner is cut off from (77, 8) to (92, 23); the other three corners are rounded.
  body.moveTo(14, 8);
  body.lineTo(77, 8);
  body.lineTo(92, 23);
  body.lineTo(92, 86);
  body.quadTo(92, 92, 86, 92);
  body.lineTo(14, 92);
  body.quadTo(8, 92, 8, 86);
  body.lineTo(8, 14);
  body.quadTo(8, 8, 14, 8);
  body.closeSubpath();
  shape(p, c, body, kBlue, kBlueDark, 1.2);
  shape(p, c, roundRect(27, 8, 44, 28, 2), QColor(0xCF, 0xD8, 0xDC), kInk);
  p.fillRect(QRectF(56, 13, 9, 18), kInk);
  shape(p, c, roundRect(20, 50, 60, 42, 3), kWhite, kInk);
  if (!c.small()) {
    p.setPen(QPen(kSlateLight, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(29, 63), QPointF(71, 63));
    p.drawLine(QPointF(29, 76), QPointF(71, 76));
  }
}

// ---- rendering and writing ----

QImage render(const DrawFn& draw, int size) {
  // Premultiplied alpha is the format the painter draws into; the image starts fully transparent
  // so unpainted areas stay see-through.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 100.0, size / 100.0);
  // For a 25-pixel image the painter maps 100 grid units onto 25 pixels and the drawing gets u =
  // 4.
  draw(p, Ctx{size, 100.0 / size});
  p.end();
  // The returned image has straight, not premultiplied, alpha in ARGB32, which the PNG writer and
  // the icon writer below both read.
  return image.convertToFormat(QImage::Format_ARGB32);
}

void putLe(QByteArray& out, quint32 value, int bytes) {
  // Writes the low byte first, as the icon format requires; 40 in four bytes gives 28 00 00 00 in
  // hex.
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file holding one 32-bit image (with its transparency mask) per size, which every
// icon reader understands.
QByteArray icoFile(const std::vector<QImage>& images) {
  QByteArray header;
  QByteArray body;
  // Icon header: a reserved zero, the type 1, then the number of images, each two bytes.
  putLe(header, 0, 2);
  putLe(header, 1, 2);  // an icon, not a cursor
  putLe(header, static_cast<quint32>(images.size()), 2);
  // The 6-byte header is followed by one 16-byte directory entry per image, so with four images
  // the first image's data starts at byte 70.
  const quint32 firstOffset = 6 + 16 * static_cast<quint32>(images.size());
  for (const QImage& image : images) {
    const int w = image.width();
    const int h = image.height();
    // Mask rows are one bit per pixel padded to a multiple of 4 bytes: 16 pixels give 4 bytes, 48
    // give 8.
    const int maskRow = ((w + 31) / 32) * 4;
    QByteArray data;
    // A 40-byte bitmap info header; its height counts the colour rows and the mask rows together,
    // as the icon format expects.
    putLe(data, 40, 4);
    putLe(data, static_cast<quint32>(w), 4);
    putLe(data, static_cast<quint32>(2 * h), 4);  // colour rows and mask rows
    putLe(data, 1, 2);
    putLe(data, 32, 2);
    putLe(data, 0, 4);
    // Pixel data size, e.g. for 48 px: 48 * 48 * 4 + 8 * 48 = 9216 + 384 = 9600 bytes.
    putLe(data, static_cast<quint32>(w * h * 4 + maskRow * h), 4);
    // The remaining four fields (resolutions and colour counts) are zero.
    putLe(data, 0, 4);
    putLe(data, 0, 4);
    putLe(data, 0, 4);
    putLe(data, 0, 4);
    // Rows are written bottom row first, each pixel as blue, green, red, alpha bytes.
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const QRgb px = image.pixel(x, y);
        data.append(static_cast<char>(qBlue(px)));
        data.append(static_cast<char>(qGreen(px)));
        data.append(static_cast<char>(qRed(px)));
        data.append(static_cast<char>(qAlpha(px)));
      }
    }
    for (int y = h - 1; y >= 0; --y) {
      QByteArray row(maskRow, '\0');
      for (int x = 0; x < w; ++x) {
        // A set mask bit, most significant bit first, marks a pixel as fully transparent; partly
        // transparent pixels rely on the alpha byte instead.
        if (qAlpha(image.pixel(x, y)) == 0)
          row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
      data.append(row);
    }
    // A width or height byte of 0 stands for 256, the directory's way of storing sizes too large
    // for one byte.
    header.append(static_cast<char>(w >= 256 ? 0 : w));
    header.append(static_cast<char>(h >= 256 ? 0 : h));
    header.append('\0');  // no palette
    header.append('\0');
    putLe(header, 1, 2);
    putLe(header, 32, 2);
    putLe(header, static_cast<quint32>(data.size()), 4);
    // Each image's offset is the first offset plus the data of the images already appended; the
    // 48-px image's data is 40 + 9600 = 9640 bytes.
    putLe(header, firstOffset + static_cast<quint32>(body.size()), 4);
    body.append(data);
  }
  return header + body;
}

// The frame's wallpaper: a dark blue-grey ground with two soft glows and a few faint ribbons of
// light, calm enough that windows in front of it stay the thing one sees.
QImage drawWallpaper() {
  const int w = 1600, h = 1000;
  // The wallpaper is saved as JPEG, so it is drawn without an alpha channel.
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(0, 0, w, h);
  ground.setColorAt(0.0, QColor(0x1A, 0x1F, 0x29));
  ground.setColorAt(0.55, QColor(0x12, 0x15, 0x1C));
  ground.setColorAt(1.0, QColor(0x0B, 0x0D, 0x12));
  p.fillRect(image.rect(), ground);

  const struct {
    QPointF centre;
    double radius;
    QColor colour;
  } glows[] = {
      {{1180, 260}, 760, QColor(0x2C, 0x4A, 0x72, 90)},
      {{260, 860}, 640, QColor(0x1E, 0x5A, 0x60, 70)},
      {{760, 520}, 900, QColor(0x22, 0x2A, 0x3A, 60)},
  };
  for (const auto& glow : glows) {
    // Each glow fades from its colour at the centre to the same colour at zero alpha at its
    // radius, so it blends into the ground without a visible edge.
    QRadialGradient g(glow.centre, glow.radius);
    g.setColorAt(0.0, glow.colour);
    QColor edge = glow.colour;
    edge.setAlpha(0);
    g.setColorAt(1.0, edge);
    p.fillRect(image.rect(), g);
  }

  // Ribbons: families of curves that narrow and cross over once, like a loose silk band.
  const struct {
    double y0, y1, lift, spread;
    QColor colour;
  } ribbons[] = {
      {700, 360, -240, 1.8, QColor(0x7F, 0xA8, 0xD8, 24)},
      {880, 560, -170, 1.4, QColor(0x6F, 0xC8, 0xD0, 18)},
  };
  p.setBrush(Qt::NoBrush);
  for (const auto& r : ribbons) {
    p.setPen(QPen(r.colour, 1.4));
    for (int i = 0; i < 36; ++i) {
      // k runs symmetrically from -17.5 to 17.5 times the spread; for the first ribbon that is
      // -31.5 to 31.5.
      const double k = (i - 17.5) * r.spread;
      // Curves start 40 pixels left of the image and end 40 pixels right of it, so their ends
      // never show.
      QPainterPath curve(QPointF(-40, r.y0 + k * 5));
      // The second control point's offset has the opposite sign to the start and end offsets, so
      // the fanned curves pull together and swap sides once near the middle.
      curve.cubicTo(QPointF(w * 0.3, r.y0 + r.lift + k * 1.5),
                    QPointF(w * 0.65, r.y1 - r.lift - k * 3), QPointF(w + 40, r.y1 + k * 6));
      p.drawPath(curve);
    }
  }
  // Painting is ended so every stroke is in the image before its pixels are changed directly
  // below.
  p.end();

  // A faint grain so the smooth dark gradients show no steps.
  quint32 seed = 0x2468ACE1u;
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // A linear congruential step; unsigned overflow wraps modulo 2^32, and the fixed seed gives
      // the same grain on every run.
      seed = seed * 1664525u + 1013904223u;
      // The top byte modulo 3, minus 1, gives -1, 0 or +1, added equally to all three channels so
      // the grain changes brightness, not hue.
      const int d = static_cast<int>((seed >> 24) % 3) - 1;
      const QRgb px = row[x];
      // Clamping keeps values at 0 or 255 from wrapping round, and `qRgb` writes the pixel fully
      // opaque.
      row[x] = qRgb(std::clamp(qRed(px) + d, 0, 255), std::clamp(qGreen(px) + d, 0, 255),
                    std::clamp(qBlue(px) + d, 0, 255));
    }
  }
  return image;
}

// One output file: its name, the function that draws it, and the pixel sizes to render.
struct Pictogram {
  const char* file;  // under the output folder
  DrawFn draw;
  std::vector<int> sizes;  // one size: a PNG; several: an icon file
};

const std::vector<Pictogram>& pictograms() {
  // Built once on the first call and shared by the file writer and the preview sheet, so both see
  // the same list and order.
  static const std::vector<Pictogram> all = {
      {"alarm2.ico", drawBell, {16, 32, 48}},
      {"icons8-calendar-25.png", drawCalendar, {25}},
      {"icons8-camera-16.png", drawCamera, {16}},
      {"icons8-delete-25.png", drawDelete, {25}},
      {"icons8-edit-24.png", drawEdit, {24}},
      {"icons8-excel-25.png", drawSheet, {25}},
      {"icons8-history-25.png", drawHistory, {25}},
      {"icons8-human-research-program-25.png", drawResearch, {25}},
      {"icons8-information-25.png", drawInformation, {25}},
      {"icons8-moon-24.png", drawMoon, {24}},
      {"icons8-plus-24.png", drawPlus, {24}},
      {"icons8-reset-25.png", drawReset, {25}},
      {"icons8-school-director-25.png", drawDirector, {25}},
      {"icons8-sports-mode-25.png", drawRunner, {25}},
      {"icons8-staff-25.png", drawStaff, {25}},
      {"icons8-statistics-25.png", drawStatistics, {25}},
      {"icons8-sun-24.png", drawSun, {24}},
      {"icons8-teacher-25.png", drawTeacher, {25}},
      {"icons8-training-25.png", drawDumbbell, {25}},
      {"icons8-voice-recognition-25.png", drawVoice, {25}},
      {"WACLOSE.ICO", drawExitDoor, {16, 24, 32, 48}},
      {"WACANCEL.ICO", drawCancel, {16, 24, 32, 48}},
      {"WAHELP.ICO", drawHelp, {16, 24, 32, 48}},
      {"WAPRINT.ICO", drawPrinter, {16, 24, 32, 48}},
      {"WASAVE.ICO", drawDisk, {16, 24, 32, 48}},
  };
  return all;
}

// Truncation replaces any earlier file completely; a short write or a failed flush returns false,
// and the file is closed when `file` goes out of scope.
bool writeFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (file.write(data) != data.size()) return false;
  return file.flush();
}

// A sheet for checking the drawings by eye: each picture at its own size and three times larger
// (without smoothing), on the dark and on the light toolbar colour, five to a row.
QImage previewSheet() {
  const int cellWidth = 200, cellHeight = 128, columns = 5;
  const auto& all = pictograms();
  // Rounds up, so 25 pictograms at five per row give 5 rows and a sheet of 1000 by 640 pixels.
  const int rows = (static_cast<int>(all.size()) + columns - 1) / columns;
  QImage sheet(cellWidth * columns, cellHeight * rows, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  QFont font = p.font();
  font.setPixelSize(9);
  p.setFont(font);
  for (size_t i = 0; i < all.size(); ++i) {
    const int x = static_cast<int>(i % columns) * cellWidth;
    const int y = static_cast<int>(i / columns) * cellHeight;
    // Only the first size is shown, so multi-size icons appear at 16 px.
    const QImage image = render(all[i].draw, all[i].sizes.front());
    for (int half = 0; half < 2; ++half) {
      const QColor ground = half == 0 ? QColor(0x26, 0x26, 0x26) : QColor(0xC0, 0xC0, 0xC0);
      const int x0 = x + half * cellWidth / 2;
      // Each half cell is 99 pixels wide, leaving a one-pixel gap between grounds, and 12 pixels
      // short of the cell to leave room for the file name.
      p.fillRect(QRect(x0, y, cellWidth / 2 - 1, cellHeight - 12), ground);
      p.drawImage(QPoint(x0 + 4, y + 4), image);
      // With no smooth-transform hint the threefold copy is scaled without smoothing; a 25-px
      // image becomes 75 px and ends at y + 109, inside the 116-pixel ground.
      p.drawImage(QRect(x0 + 4, y + 34, image.width() * 3, image.height() * 3), image);
    }
    p.setPen(Qt::black);
    p.drawText(QPoint(x + 2, y + cellHeight - 2), QString::fromLatin1(all[i].file));
  }
  p.end();
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the application is created, so the tool runs without a display, e.g. in a build.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QString outDir = QString::fromUtf8(DEFAULT_OUTPUT_DIR);
  QString preview;
  // Any argument other than `--preview` with a value replaces the output folder, the last one
  // winning; a trailing `--preview` with no value is taken as the folder name.
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--preview") && i + 1 < argc) {
      preview = QString::fromLocal8Bit(argv[++i]);
    } else {
      outDir = arg;
    }
  }
  // `mkpath` also creates missing parent folders and succeeds if the folder already exists.
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "draw_images: cannot make %s\n", qPrintable(outDir));
    return 1;
  }

  int failures = 0;
  // A failed file is reported and counted, but the remaining files are still written.
  for (const Pictogram& pic : pictograms()) {
    const QString path = QDir(outDir).filePath(QString::fromLatin1(pic.file));
    bool ok = false;
    if (pic.sizes.size() == 1) {
      ok = render(pic.draw, pic.sizes.front()).save(path, "PNG");
    } else {
      std::vector<QImage> images;
      for (int size : pic.sizes) images.push_back(render(pic.draw, size));
      ok = writeFile(path, icoFile(images));
    }
    if (!ok) {
      std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }

  const QString wallpaper = QDir(outDir).filePath(QStringLiteral("Back4.jpg"));
  // Written as JPEG at quality 82.
  if (!drawWallpaper().save(wallpaper, "JPEG", 82)) {
    std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(wallpaper));
    ++failures;
  }

  if (!preview.isEmpty() && !previewSheet().save(preview, "PNG")) {
    std::fprintf(stderr, "draw_images: cannot write %s\n", qPrintable(preview));
    ++failures;
  }
  // The exit status is 1 if any file, including the preview, could not be written.
  return failures == 0 ? 0 : 1;
}
