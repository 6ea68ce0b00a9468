// The file dialog's filter as the window object writes it ("description|pattern" pairs,
// the Windows way) turned into the name filters of Qt's file dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

namespace korvane {

QStringList NameFilters(std::u16string_view pairs);

// "*.tp" -> "tp": Qt's default suffix carries neither star nor dot.
QString DefaultSuffix(std::u16string_view extension);

}  // namespace korvane
