// The product's colours, shared by every picture.
#pragma once

#include <QColor>

namespace korvane::art {

// Fixed colours for the drawing code; being inline, each is one object shared by the sources that
// include this header, so changing a value here recolours every picture that uses it.
inline const QColor kHeadingYellow(255, 236, 0);
inline const QColor kHeadingOrange(255, 132, 0);
inline const QColor kHeadingRed(232, 24, 32);
inline const QColor kRuleRed(226, 18, 26);
inline const QColor kRuleEnd(130, 0, 10);
inline const QColor kBoxRedTop(164, 2, 40);
inline const QColor kBoxRedBottom(112, 0, 26);
inline const QColor kCaptionGrey(85, 85, 85);
inline const QColor kLinkYellow(255, 255, 0);
inline const QColor kLinkGrey(153, 153, 153);
inline const QColor kMakerGrey(112, 112, 112);
inline const QColor kLampYellow(220, 251, 10);
inline const QColor kLampGrey(58, 58, 58);
inline const QColor kLampRing(255, 0, 0);

}  // namespace korvane::art
