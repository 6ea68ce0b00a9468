/*
 * Turns lines of capitals into filled outlines by stretching letter grids to whole-pixel cell
 * sizes. Find looks a letter up in a static table, ColumnWidths gives its columns their pixel
 * widths, and BlockText gathers cells and diagonals into one path. BlockTextWidth advances by the
 * same letter, spacing and space widths as BlockText, and the two must stay in step because
 * FitBlockText searches with the former for the metrics the latter draws with.
 */
#include "block_font.h"

#include <QPolygonF>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::art {
namespace {

// A diagonal stroke as a quadrilateral in grid-line coordinates (0..5 on each axis).
struct Diagonal {
  // Listed clockwise on screen, like the cells BlockText builds. Under winding fill, overlapping
  // shapes with opposite directions would cancel and leave a hole.
  std::array<QPointF, 4> points;
};

struct Glyph {
  char letter;
  std::array<const char*, 5> cells;  // '#' filled; '/' and '\\' cut the outer corner
  // True gives column 2 the stem width instead of narrowCentre.
  bool centreStem;
  std::vector<Diagonal> diagonals;
};

// Only the capitals the product's art uses.
const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs{
      {'A', {"#####", "#...#", "#####", "#...#", "#...#"}, false, {}},
      {'C', {"#####", "#....", "#....", "#....", "#####"}, false, {}},
      {'D', {"####\\", "#...#", "#...#", "#...#", "####/"}, false, {}},
      {'E', {"#####", "#....", "####.", "#....", "#####"}, false, {}},
      {'F', {"#####", "#....", "####.", "#....", "#...."}, false, {}},
      {'G', {"#####", "#....", "#.###", "#...#", "#####"}, false, {}},
      {'H', {"#...#", "#...#", "#####", "#...#", "#...#"}, false, {}},
      {'I', {"#", "#", "#", "#", "#"}, false, {}},
      {'K',
       {"#....", "#....", "##...", "#....", "#...."},
       false,
       {{{QPointF(1, 2), QPointF(4, 0), QPointF(5, 0), QPointF(1, 3)}},
        {{QPointF(1, 2), QPointF(5, 5), QPointF(4, 5), QPointF(1, 3)}}}},
      {'L', {"#....", "#....", "#....", "#....", "#####"}, false, {}},
      {'M', {"#####", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}, true, {}},
      {'N',
       {"#...#", "#...#", "#...#", "#...#", "#...#"},
       false,
       {{{QPointF(0, 0), QPointF(1, 0), QPointF(5, 5), QPointF(4, 5)}}}},
      {'O', {"#####", "#...#", "#...#", "#...#", "#####"}, false, {}},
      {'P', {"#####", "#...#", "#####", "#....", "#...."}, false, {}},
      {'R',
       {"#####", "#...#", "#####", "#....", "#...."},
       false,
       {{{QPointF(2, 3), QPointF(3, 3), QPointF(5, 5), QPointF(4, 5)}}}},
      {'S', {"#####", "#....", "#####", "....#", "#####"}, false, {}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#.."}, true, {}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#####"}, false, {}},
      {'V',
       {".....", ".....", ".....", ".....", "..#.."},
       false,
       {{{QPointF(0, 0), QPointF(1, 0), QPointF(3, 4.5), QPointF(2, 5)}},
        {{QPointF(4, 0), QPointF(5, 0), QPointF(3, 5), QPointF(2, 4.5)}}}},
      {'W', {"#...#", "#...#", "#.#.#", "#.#.#", "#####"}, true, {}},
  };
  return glyphs;
}

// Anything outside the table throws, a space included, so callers handle spaces before they look
// up a letter.
const Glyph& Find(char letter) {
  for (const Glyph& g : Glyphs()) {
    if (g.letter == letter) return g;
  }
  throw std::invalid_argument(std::string("no block glyph for '") + letter + "'");
}

std::vector<int> ColumnWidths(const Glyph& glyph, const BlockMetrics& m) {
  if (std::string_view(glyph.cells[0]).size() == 1) return {m.stem};
  return {m.stem, m.counter, glyph.centreStem ? m.stem : m.narrowCentre, m.counter, m.stem};
}

// Grid line k (fractions allowed) to pixels, given the cell sizes.
double GridToPixels(double k, const std::vector<int>& sizes) {
  double at = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (k <= static_cast<double>(i) + 1) return at + (k - static_cast<double>(i)) * sizes[i];
    at += sizes[i];
  }
  return at;
}

int GlyphWidth(const Glyph& glyph, const BlockMetrics& m) {
  int w = 0;
  for (int c : ColumnWidths(glyph, m)) w += c;
  return w;
}

int SpaceWidth(const BlockMetrics& m, int index) { return m.space + (index < m.widerSpaces ? 1 : 0); }

}  // namespace

std::array<int, 5> BlockRows(int height, int bar) {
  // For height 14 and bar 3 the spare is 5, giving rows 3, 2, 3, 3, 3. The height must be at least
  // three bars, or a counter row turns negative.
  const int spare = height - 3 * bar;
  return {bar, spare / 2, bar, spare - spare / 2, bar};
}

int BlockTextWidth(std::string_view text, const BlockMetrics& m) {
  int width = 0;
  int spaces = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Spacing goes before each character but the first, spaces included: A, space, A in the
    // default metrics takes 12 + 2 + 6 + 2 + 12 = 34.
    if (i > 0) width += m.spacing;
    width += text[i] == ' ' ? SpaceWidth(m, spaces++) : GlyphWidth(Find(text[i]), m);
  }
  return width;
}

QPainterPath BlockText(std::string_view text, const BlockMetrics& m, QPointF origin) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  const std::vector<int> rows(m.rows.begin(), m.rows.end());
  double x = origin.x();
  int spaces = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) x += m.spacing;
    if (text[i] == ' ') {
      x += SpaceWidth(m, spaces++);
      continue;
    }
    const Glyph& glyph = Find(text[i]);
    const std::vector<int> cols = ColumnWidths(glyph, m);
    auto at = [&](double gx, double gy) {
      return QPointF(x + GridToPixels(gx, cols), origin.y() + GridToPixels(gy, rows));
    };
    for (int r = 0; r < 5; ++r) {
      const std::string_view line(glyph.cells[static_cast<std::size_t>(r)]);
      for (std::size_t c = 0; c < line.size(); ++c) {
        const double gx = static_cast<double>(c);
        const double gy = r;
        QPolygonF cell;
        switch (line[c]) {
          case '#':
            cell << at(gx, gy) << at(gx + 1, gy) << at(gx + 1, gy + 1) << at(gx, gy + 1);
            break;
          case '\\':  // top-right corner cut away
            cell << at(gx, gy) << at(gx + 1, gy + 1) << at(gx, gy + 1);
            break;
          case '/':  // bottom-right corner cut away
            cell << at(gx, gy) << at(gx + 1, gy) << at(gx, gy + 1);
            break;
          default:
            continue;
        }
        // addPolygon does not close the outline, so the first point is repeated.
        cell << cell.front();
        path.addPolygon(cell);
      }
    }
    for (const Diagonal& d : glyph.diagonals) {
      QPolygonF quad;
      for (const QPointF& p : d.points) quad << at(p.x(), p.y());
      quad << quad.front();
      path.addPolygon(quad);
    }
    x += GlyphWidth(glyph, m);
  }
  // Merges abutting and overlapping pieces, so no cell borders remain inside a letter.
  return path.simplified();
}

BlockMetrics FitBlockText(std::string_view text, BlockMetrics preferred, int width) {
  const auto spaces = static_cast<int>(std::count(text.begin(), text.end(), ' '));
  BlockMetrics best = preferred;
  long bestCost = std::numeric_limits<long>::max();
  BlockMetrics m = preferred;
  // An exhaustive search over small ranges; stem and rows keep their preferred values.
  for (m.counter = 1; m.counter <= preferred.counter + 3; ++m.counter) {
    for (m.narrowCentre = 1; m.narrowCentre <= preferred.stem + 1; ++m.narrowCentre) {
      for (m.spacing = 1; m.spacing <= preferred.spacing + 3; ++m.spacing) {
        for (m.space = 2; m.space <= preferred.space * 3; ++m.space) {
          // Wider spaces take up odd pixels that the other steps, repeated along the line, may not
          // reach.
          for (m.widerSpaces = 0; m.widerSpaces <= spaces; ++m.widerSpaces) {
            const long miss = std::labs(BlockTextWidth(text, m) - width);
            // One pixel of missed width costs 10000, far more than a one-step change of proportion
            // at 5 to 40, so width comes first and likeness to the preferred metrics decides among
            // equal misses. Only a lower cost replaces the best, so a tie keeps the earlier
            // candidate.
            const long cost = miss * 10000 + 40 * std::labs(m.counter - preferred.counter) +
                              30 * std::labs(m.narrowCentre - preferred.narrowCentre) +
                              25 * std::labs(m.spacing - preferred.spacing) +
                              5 * std::labs(m.space - preferred.space) + m.widerSpaces;
            if (cost < bestCost) {
              bestCost = cost;
              best = m;
            }
          }
        }
      }
    }
  }
  return best;
}

}  // namespace korvane::art
