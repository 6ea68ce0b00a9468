// Small texts in an ordinary face, sized to fill an exact pixel box: the captions, the link
// line and the maker line of the background.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

namespace korvane::art {

struct FittedText {
  QFont font;
  QPoint baseline;  // where drawText puts the start of the line
};

struct Face {
  QString family;
  QFont::Weight weight;
};

// The font (one of `faces`, its size and letter spacing) whose inked pixels of `text` cover
// `box` exactly, or as nearly as the faces allow, and where to draw it.
FittedText FitText(const QString& text, const std::vector<Face>& faces, QRect box);

// The smallest rectangle holding every pixel with some alpha; empty for a blank image.
QRect InkedBounds(const QImage& layer);

}  // namespace korvane::art
