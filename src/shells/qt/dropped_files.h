// What was dragged onto the window, as the paths the window object judges. An item that
// is no local file (a web address, a remote one) becomes an empty path, which the window
// refuses, so that it still counts among the items.
#pragma once

#include <QMimeData>
#include <string>
#include <vector>

namespace korvane {

std::vector<std::u16string> DroppedPaths(const QMimeData& data);

}  // namespace korvane
