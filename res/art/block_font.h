// A square display face for the product's headings, title and labels. Each capital is
// drawn on a five-by-five grid of stroke and counter cells whose pixel widths are chosen
// per use, so straight strokes always land on whole pixels and stay crisp.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <array>
#include <string_view>

namespace korvane::art {

struct BlockMetrics {
  int stem = 2;          // vertical strokes: grid columns 0 and 4, and 2 in T, M, W
  int counter = 3;       // grid columns 1 and 3
  int narrowCentre = 2;  // grid column 2 in letters without a centre stem
  std::array<int, 5> rows{2, 2, 2, 2, 2};  // bar, counter, bar, counter, bar
  int spacing = 2;       // between two letters
  int space = 6;         // a word space (spacing on both sides comes on top)
  int widerSpaces = 0;   // how many word spaces, from the left, are one pixel wider

  int Height() const { return rows[0] + rows[1] + rows[2] + rows[3] + rows[4]; }
};

// Width in pixels of a line of capitals and spaces.
int BlockTextWidth(std::string_view text, const BlockMetrics& metrics);

// The outline of the line with its top-left corner at origin.
QPainterPath BlockText(std::string_view text, const BlockMetrics& metrics, QPointF origin);

// Picks counter, centre, spacing and word space so the line is exactly `width` wide,
// keeping the proportions close to those of `preferred`. Heights stay as given.
BlockMetrics FitBlockText(std::string_view text, BlockMetrics preferred, int width);

// Rows of a given total height for a bar thickness: the spare row goes to the lower counter,
// so the middle bar sits at or just above the centre.
std::array<int, 5> BlockRows(int height, int bar);

}  // namespace korvane::art
