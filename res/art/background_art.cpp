// Picture 129: black, with the logo, rules, title, headings, captions, boxes and the two
// lines of small print laid out where the window's controls and hot areas expect them.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>
#include <string>

#include "block_font.h"
#include "palette.h"
#include "pictures.h"
#include "text_fit.h"

namespace korvane::art {
namespace {

// Paints the window background from a table that pairs each element's name and pixel extent with
// the function that draws it. DrawBackground gives each element its own transparent layer,
// measures the inked pixels there when the caller wants checks, and then lays the layer over a
// black picture. The drawing functions take their size from the box they receive, some through
// FitBlockText for block capitals or FitText for ordinary type, so an extent in the table sets
// both the layout and the check against it.
constexpr int kWidth = 600;
constexpr int kHeight = 450;
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kCjkSans = QStringLiteral("Noto Sans CJK SC");  // its Latin letters

// Both corners are inclusive, so a width is x1 - x0 + 1: the logo's Extent(19, 107, 22, 65) is 89
// by 44 pixels.
QRect Extent(int x0, int x1, int y0, int y1) { return QRect(QPoint(x0, y0), QPoint(x1, y1)); }

// A heading: the first word runs from yellow to orange, the rest is red.
void Heading(QPainter& p, const std::string& text, QRect box) {
  BlockMetrics preferred;
  preferred.rows = BlockRows(box.height(), 2);
  const BlockMetrics m = FitBlockText(text, preferred, box.width());
  const std::string first = text.substr(0, text.find(' '));
  const double firstEnd = box.left() + BlockTextWidth(first, m);
  // QRect::right() is the last pixel's column, so one is added to end the gradient at that pixel's
  // outer edge.
  QLinearGradient fill(box.left(), 0, box.right() + 1, 0);
  const double span = box.width();
  const double split = (firstEnd - box.left()) / span;
  fill.setColorAt(0, kHeadingYellow);
  fill.setColorAt(split, kHeadingOrange);
  // The red stop lies half a pixel after the orange one, which makes a hard colour change at the
  // end of the first word instead of a blend. The clamp keeps the position within the 0 to 1 that
  // gradients accept.
  fill.setColorAt(std::min(1.0, split + 0.5 / span), kHeadingRed);
  fill.setColorAt(1, kHeadingRed);
  p.fillPath(BlockText(text, m, box.topLeft()), fill);
}

void Rule(QPainter& p, QRect box) {
  QLinearGradient fill(box.left(), 0, box.right() + 1, 0);
  fill.setColorAt(0, kRuleEnd);
  // Full red covers the middle 40 percent: on the upper rule, 189 pixels wide, from about pixel 57
  // to pixel 132.
  fill.setColorAt(0.3, kRuleRed);
  fill.setColorAt(0.7, kRuleRed);
  fill.setColorAt(1, kRuleEnd);
  p.fillRect(box, fill);
}

// A dark red outline about three pixels wide with curved corners and a black inside.
void Box(QPainter& p, QRect box) {
  const QRectF outer(box.left(), box.top(), box.width(), box.height());
  QPainterPath ring;
  // Odd-even filling leaves the inner rectangle unpainted, so the black inside is the picture
  // showing through the transparent layer.
  ring.setFillRule(Qt::OddEvenFill);
  ring.addRoundedRect(outer, 7, 7);
  ring.addRoundedRect(outer.adjusted(3, 3, -3, -3), 4.5, 4.5);
  QLinearGradient fill(0, box.top(), 0, box.bottom() + 1);
  fill.setColorAt(0, kBoxRedTop);
  fill.setColorAt(1, kBoxRedBottom);
  p.fillPath(ring, fill);
}

void Title(QPainter& p, QRect box) {
  const std::string title = "KORVANE CHARGER FIRMWARE UPDATE";
  // The 21-row title box splits into 14 rows of letters, one empty row and 6 rows of reflection.
  const int letters = 14;
  BlockMetrics preferred;
  preferred.stem = 3;
  preferred.counter = 4;
  preferred.narrowCentre = 3;
  preferred.rows = BlockRows(letters, 3);
  preferred.spacing = 3;
  preferred.space = 10;
  const BlockMetrics m = FitBlockText(title, preferred, box.width());
  const QPainterPath face = BlockText(title, m, box.topLeft());

  QLinearGradient red(0, box.top(), 0, box.top() + letters);
  red.setColorAt(0, QColor(255, 70, 60));
  red.setColorAt(0.45, kHeadingRed);
  red.setColorAt(1, QColor(176, 8, 18));
  p.fillPath(face, red);

  // The reflection: the letters mirrored under a one-pixel gap, faint and fading out.
  const int mirrorTop = box.top() + letters + 1;
  const int mirrorRows = box.bottom() + 1 - mirrorTop;
  QTransform mirror;
  // Scaling applies first, so a point at y lands at mirrorTop + top + letters - y. With the top at
  // 108 that is 245 - y: the letters' bottom edge at 122 maps to 123, where the reflection starts.
  mirror.translate(0, mirrorTop + (box.top() + letters));
  mirror.scale(1, -1);
  QLinearGradient fade(0, mirrorTop, 0, mirrorTop + mirrorRows);
  fade.setColorAt(0, QColor(232, 24, 32, 110));
  fade.setColorAt(1, QColor(232, 24, 32, 28));
  p.save();
  // Unclipped, the reflection would be as tall as the letters, 14 rows, and run past the bottom of
  // the box.
  p.setClipRect(QRect(box.left(), mirrorTop, box.width(), mirrorRows));
  p.fillPath(mirror.map(face), fade);
  p.restore();
}

// A battery with four charge cells, and the brand mark below it.
void Logo(QPainter& p, QRect box) {
  const QRectF body(box.left(), box.top(), 82, 28);
  QLinearGradient shell(body.left(), 0, body.right(), 0);
  shell.setColorAt(0, kHeadingOrange);
  shell.setColorAt(1, kHeadingRed);
  QPainterPath outline;
  outline.setFillRule(Qt::OddEvenFill);
  outline.addRoundedRect(body, 5, 5);
  outline.addRoundedRect(body.adjusted(3, 3, -3, -3), 2.5, 2.5);
  p.fillPath(outline, shell);
  QPainterPath nub;
  // QRectF::right() is the true edge, 101 here, unlike QRect::right(). The nub therefore starts at
  // 102, one pixel clear of the shell, and its width of 6 ends it at 108, the outer edge of the
  // box.
  nub.addRoundedRect(QRectF(body.right() + 1, body.top() + 8, box.right() + 1 - body.right() - 1, 12),
                     2, 2);
  p.fillPath(nub, kHeadingRed);

  const QColor cells[] = {kHeadingYellow, QColor(255, 200, 0), QColor(255, 160, 0), kHeadingOrange};
  const int cellTop = static_cast<int>(body.top()) + 6;
  const int cellHeight = 16;
  // Cells 16 wide at a pitch of 18 start at 25 and end at 95, which leaves 3 pixels to the shell's
  // inner edges at 22 and 98.
  int x = static_cast<int>(body.left()) + 6;
  for (const QColor& c : cells) {
    p.fillRect(QRect(x, cellTop, 16, cellHeight), c);
    x += 18;
  }

  const std::string mark = "KORVANE";
  BlockMetrics preferred;
  preferred.rows = BlockRows(11, 2);
  preferred.counter = 3;
  preferred.spacing = 2;
  const BlockMetrics m = FitBlockText(mark, preferred, box.width());
  QLinearGradient fill(box.left(), 0, box.right() + 1, 0);
  fill.setColorAt(0, kHeadingYellow);
  fill.setColorAt(1, kHeadingOrange);
  p.fillPath(BlockText(mark, m, QPointF(box.left(), box.bottom() + 1 - 11)), fill);
}

void SmallText(QPainter& p, const QString& text, QFont::Weight weight, const QColor& colour,
               QRect box) {
  const FittedText fitted = FitText(text, {{kSans, weight}}, box);
  p.setFont(fitted.font);
  p.setPen(colour);
  p.drawText(fitted.baseline, text);
}

// "Click" in yellow, the rest of the line in grey, fitted as one line.
void LinkLine(QPainter& p, QRect box) {
  const QString click = QStringLiteral("Click");
  const QString rest = QStringLiteral(" to the Support Page");
  const FittedText fitted = FitText(
      click + rest, {{kSans, QFont::Bold}, {kSans, QFont::Normal}, {kCjkSans, QFont::Bold}}, box);
  p.setFont(fitted.font);
  p.setPen(kLinkYellow);
  p.drawText(fitted.baseline, click);
  // The advance comes from the fitted font, whose letter spacing counts towards it, so the grey
  // part continues where the fit placed it.
  const int advance = QFontMetrics(fitted.font).horizontalAdvance(click);
  p.setPen(kLinkGrey);
  p.drawText(fitted.baseline + QPoint(advance, 0), rest);
}

struct Element {
  QString name;
  QRect extent;
  std::function<void(QPainter&, QRect)> draw;
};

}  // namespace

QImage DrawBackground(std::vector<ElementCheck>* checks) {
  const std::vector<Element> elements{
      {"logo", Extent(19, 107, 22, 65), Logo},
      {"upper rule", Extent(199, 387, 86, 87), Rule},
      {"title", Extent(17, 582, 108, 128), Title},
      {"version caption", Extent(177, 328, 156, 164),
       [](QPainter& p, QRect b) { Heading(p, "SOFTWARE VER", b); }},
      {"version box", Extent(343, 424, 144, 176), Box},
      {"lower rule", Extent(200, 386, 186, 187), Rule},
      {"status heading", Extent(56, 256, 220, 229),
       [](QPainter& p, QRect b) { Heading(p, "CONNECTION STATUS", b); }},
      {"USB caption", Extent(90, 183, 245, 254),
       [](QPainter& p, QRect b) { SmallText(p, "USB Connected", QFont::Bold, kCaptionGrey, b); }},
      {"charger caption", Extent(89, 224, 270, 279),
       [](QPainter& p, QRect b) {
         SmallText(p, "CHARGER Connected", QFont::Bold, kCaptionGrey, b);
       }},
      {"file heading", Extent(335, 541, 220, 229),
       [](QPainter& p, QRect b) { Heading(p, "SELECT UPDATE FILE", b); }},
      {"file box", Extent(333, 545, 247, 278), Box},
      {"message box", Extent(80, 519, 313, 378), Box},
      {"link line", Extent(362, 515, 386, 397), LinkLine},
      {"maker line", Extent(225, 374, 428, 437),
       [](QPainter& p, QRect b) {
         SmallText(p, "Korvane Electronics Co., Ltd.", QFont::Normal, kMakerGrey, b);
       }},
  };

  QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  QPainter canvas(&picture);
  for (const Element& e : elements) {
    // A layer shared by several elements would make InkedBounds return their combined extent.
    QImage layer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the layer is read and composited.
      QPainter p(&layer);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      e.draw(p, e.extent);
    }
    // Entries are appended, in table order, to whatever the vector already holds; a null pointer
    // skips the measuring.
    if (checks != nullptr) checks->push_back({e.name, e.extent, InkedBounds(layer)});
    canvas.drawImage(0, 0, layer);
  }
  canvas.end();
  return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace korvane::art
