/*
 * Finds the font and baseline that make a line of text ink a given box, by drawing candidates and
 * measuring them. FitText has InkOf render each one on a scratch image, and InkedBounds finds the
 * pixels that were touched. Measured ink, rather than font metrics, decides the fit.
 */
#include "text_fit.h"

#include <QPainter>
#include <cstdlib>
#include <algorithm>
#include <limits>

namespace korvane::art {

QRect InkedBounds(const QImage& layer) {
  // Starts inside out, so a layer without ink leaves right at -1 and yields a null rectangle.
  int left = layer.width(), top = layer.height(), right = -1, bottom = -1;
  for (int y = 0; y < layer.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

QRect InkOf(const QString& text, const QFont& font, QPoint baseline, QImage& scratch) {
  scratch.fill(Qt::transparent);
  QPainter p(&scratch);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(baseline, text);
  p.end();
  return InkedBounds(scratch);
}

}  // namespace

// The size, in quarter points, sets the height; letter spacing, in twentieths of a pixel,
// then sets the width, so the glyphs keep their hinted shapes.
FittedText FitText(const QString& text, const std::vector<Face>& faces, QRect box) {
  const QPoint scratchBaseline(20, 60);
  QImage scratch(box.width() * 2 + 80, 100, QImage::Format_ARGB32_Premultiplied);
  FittedText best;
  long bestCost = std::numeric_limits<long>::max();
  // At least 1, so a single character does not divide by zero.
  const auto gaps = std::max<qsizetype>(1, text.size() - 1);
  for (const Face& face : faces) {
    for (int quarterPoints = 16; quarterPoints <= 72; ++quarterPoints) {
      QFont font(face.family);
      font.setPointSizeF(quarterPoints / 4.0);
      font.setWeight(face.weight);
      font.setHintingPreference(QFont::PreferFullHinting);
      const QRect plain = InkOf(text, font, scratchBaseline, scratch);
      if (plain.isEmpty() || std::abs(plain.height() - box.height()) > 1) continue;
      // In twentieths of a pixel per gap: 10 pixels short over 20 gaps gives 10, half a pixel
      // each. The loop then tries four steps either side of this estimate.
      const auto guess = static_cast<int>(20.0 * (box.width() - plain.width()) / static_cast<double>(gaps));
      for (int twentieths = guess - 4; twentieths <= guess + 4; ++twentieths) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, twentieths / 20.0);
        const QRect inked = InkOf(text, font, scratchBaseline, scratch);
        // One row of height weighs as much as 100 columns of width; the spacing term favours
        // letters near their natural spacing.
        const long cost = 10000 * std::labs(inked.height() - box.height()) +
                          100 * std::labs(inked.width() - box.width()) + std::labs(twentieths);
        if (cost < bestCost) {
          bestCost = cost;
          best.font = font;
          // Shifts the scratch baseline so that the ink's top-left corner falls on the box's.
          best.baseline = box.topLeft() + (scratchBaseline - inked.topLeft());
        }
      }
    }
  }
  return best;
}

}  // namespace korvane::art
