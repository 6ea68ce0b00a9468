#include "shells/qt/dropped_files.h"

#include <QDir>
#include <QUrl>

namespace korvane {

std::vector<std::u16string> DroppedPaths(const QMimeData& data) {
  std::vector<std::u16string> paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls()) {
    paths.push_back(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()).toStdU16String()
                                      : std::u16string());
  }
  return paths;
}

}  // namespace korvane
