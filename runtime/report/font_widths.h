// The advance widths of the faces report texts are measured and drawn with, generated at build
// time by tools/font-metrics from the free font files the desktop draws with (installed by
// scripts/install-deps.sh). Measure through fonts.h; this is its table.
//
// Every report font is drawn as Liberation Sans in its style; a character Liberation Sans has
// no glyph for is drawn by the next face of its style's chain that has one (DejaVu Sans, Noto
// Sans CJK SC, Symbola). Immutable data: any thread may read it.
#pragma once

#include <cstdint>

namespace rt::report {

// Advances are in 1/65536 em, whatever the face's own units.
constexpr std::int64_t kEmUnits = 65536;

// Code points first..last all have this advance.
struct AdvanceRange {
  char32_t first;
  char32_t last;
  std::uint32_t advance;
};

struct FaceMetrics {
  const char* family;  // as the desktop asks for it
  // The style this face draws in, which may be plainer than the one asked for: a family
  // without an italic draws upright.
  bool bold;
  bool italic;
  std::int32_t ascender;       // above the baseline
  std::int32_t descender;      // below it, as a positive number
  std::uint32_t missing;       // the advance of the mark drawn for a character no face has
  const AdvanceRange* ranges;  // ascending, not overlapping: the code points it has a glyph for
  int rangeCount;
};

constexpr int kFaceCount = 11;
constexpr int kChainLength = 4;

extern const FaceMetrics kFaceMetrics[kFaceCount];
// Per style (regular, bold, italic, bold italic), the faces in the order a character looks for
// its glyph, as indexes into kFaceMetrics.
extern const int kChains[4][kChainLength];
// Printable ASCII (U+0020..U+007E), most of any report's text, in the first face of each chain.
extern const std::uint32_t kAsciiAdvances[4][95];

}  // namespace rt::report
