// The page model: what a finished report prints, as plain data. Every output (the desktop's
// preview, the printer, a PDF file, the headless host and tests) reads it and draws the same.
//
// Positions are in thousandths of an inch from the top-left corner of the paper as it stands
// (a landscape page is wider than high). Colours are blue-green-red numbers. An output draws
// each page's boxes first, then its images, its lines and last its texts. A text is drawn in
// its font from `left` at the top of its box (lower by `drop`: a text printed smaller than
// designed keeps the designed baseline), on one line, clipped to its box; `left` already
// holds the alignment, measured with fonts.h, so an output needs no measuring of its own (it
// draws with kerning off, as measured, each run in the face fonts.h chose for it and no other).
//
// A finished model is immutable and shared by pointer: any thread may read it.
#pragma once

#include <string>
#include <vector>

#include "runtime/report/fonts.h"
#include "runtime/report/structure.h"

namespace rt::report {

struct PageText {
  Rect box;
  int left = 0;   // where the text starts: box.x, or moved by a right or centred alignment
  int width = 0;  // the text's measured width
  int font = 0;   // into PageModel::fonts
  int drop = 0;   // how far below the top of its box the text's top stands
  int color = 0;
  Align align = Align::Left;
  std::string text;
  // The parts drawn in other faces than the font's first (fonts.h), each from left + x; empty
  // when the first face draws the whole text.
  std::vector<TextRun> runs;
};

struct PageLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int color = 0;
};

struct PageBox {
  Rect at;
  int color = 0;        // the frame
  int fill = kNoColor;  // kNoColor: not filled
};

struct PageImage {
  Rect at;
  std::string path;  // a linked image, as rt::window::imageData finds it
};

struct Page {
  int number = 0;  // from 1
  std::vector<PageText> texts;
  std::vector<PageLine> lines;
  std::vector<PageBox> boxes;
  std::vector<PageImage> images;
};

struct PageModel {
  std::string title;  // the print job's name
  int paperWidth = 8500;
  int paperHeight = 11000;
  Orientation orientation = Orientation::Portrait;
  std::vector<Font> fonts;  // every font a text uses, each with its name and size resolved
  std::vector<Page> pages;
};

}  // namespace rt::report
