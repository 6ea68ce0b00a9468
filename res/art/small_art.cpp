// The lamps, the two mode labels and the application icon.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include "block_font.h"
#include "palette.h"
#include "pictures.h"

namespace korvane::art {

// A disc inside a red ring on black; the disc is flat so its centre reads as the lamp colour.
QImage DrawLamp(bool lit) {
  QImage image(26, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(13.0, 12.0);
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addEllipse(centre, 11.0, 11.0);
  ring.addEllipse(centre, 8.6, 8.6);
  p.fillPath(ring, kLampRing);
  QPainterPath disc;
  disc.addEllipse(centre, 7.4, 7.4);
  p.fillPath(disc, lit ? kLampYellow : kLampGrey);
  // A small glint in the upper left, away from the centre.
  QPainterPath glint;
  glint.addEllipse(QPointF(10.2, 9.2), 1.6, 1.6);
  p.fillPath(glint, lit ? QColor(246, 255, 170) : QColor(92, 92, 92));
  p.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

// White capitals on black, centred in the 150 pixels the label control shows.
QImage DrawLabel(const char* words) {
  constexpr int kShownWidth = 150;
  QImage image(175, 13, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  BlockMetrics m;
  m.stem = 2;
  m.counter = 1;
  m.narrowCentre = 1;
  m.rows = BlockRows(9, 2);
  m.spacing = 1;
  m.space = 3;
  const int width = BlockTextWidth(words, m);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(BlockText(words, m, QPointF((kShownWidth - width) / 2, 2)), Qt::white);
  p.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

// A black tile with the window's dark red frame, holding a charging battery.
QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 48.0, size / 48.0);

  QPainterPath tile;
  tile.addRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
  p.fillPath(tile, QColor(12, 12, 12));
  QPainterPath frame;
  frame.setFillRule(Qt::OddEvenFill);
  frame.addRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
  frame.addRoundedRect(QRectF(4, 4, 40, 40), 6.5, 6.5);
  QLinearGradient red(0, 1, 0, 47);
  red.setColorAt(0, kBoxRedTop);
  red.setColorAt(1, kBoxRedBottom);
  p.fillPath(frame, red);

  // Battery body and terminal.
  const QRectF body(8, 15, 29, 18);
  QPainterPath shell;
  shell.setFillRule(Qt::OddEvenFill);
  shell.addRoundedRect(body, 3.5, 3.5);
  shell.addRoundedRect(body.adjusted(2.5, 2.5, -2.5, -2.5), 1.5, 1.5);
  QLinearGradient orange(body.left(), 0, body.right(), 0);
  orange.setColorAt(0, kHeadingOrange);
  orange.setColorAt(1, kHeadingRed);
  p.fillPath(shell, orange);
  QPainterPath terminal;
  terminal.addRoundedRect(QRectF(37.5, 20, 3.5, 8), 1.2, 1.2);
  p.fillPath(terminal, kHeadingRed);
  p.fillRect(QRectF(12, 19, 6, 10), kHeadingYellow);
  p.fillRect(QRectF(19.5, 19, 6, 10), QColor(255, 190, 0));

  // The lightning bolt across the battery.
  QPolygonF bolt;
  bolt << QPointF(30, 8) << QPointF(20.5, 26) << QPointF(26.5, 26) << QPointF(23, 40)
       << QPointF(34.5, 21) << QPointF(28.5, 21) << QPointF(32.5, 8);
  QPainterPath boltPath;
  boltPath.addPolygon(bolt);
  boltPath.closeSubpath();
  p.strokePath(boltPath, QPen(QColor(12, 12, 12), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QLinearGradient yellow(0, 8, 0, 40);
  yellow.setColorAt(0, QColor(255, 250, 140));
  yellow.setColorAt(1, kHeadingYellow);
  p.fillPath(boltPath, yellow);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace korvane::art
