// The pictures of the main window and the application icon, drawn with QPainter.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace korvane::art {

// One element of the background and where its inked pixels must lie (inclusive extents).
struct ElementCheck {
  QString name;
  QRect wanted;
  QRect drawn;
};

QImage DrawBackground(std::vector<ElementCheck>* checks);  // 600 x 450, picture 129
QImage DrawLamp(bool lit);                                   // 26 x 24, pictures 130 and 131
QImage DrawLabel(const char* words);                         // 175 x 13, pictures 132 and 133
// `size` x `size` with alpha: drawn on a 48-pixel grid and scaled as a drawing, so the
// larger sizes an installed web app asks for stay sharp.
QImage DrawAppIcon(int size = 48);

}  // namespace korvane::art
