#include "shells/qt/file_dialog_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace korvane {
namespace {

const QString kFolderKey = QStringLiteral("FileDialog/Folder");

QSettings UserSettings() { return QSettings(QStringLiteral("Korvane"), QStringLiteral("Charger Update")); }

}  // namespace

void RememberFolderOf(const QString& file) {
  const QString folder = QFileInfo(file).absolutePath();
  if (!folder.isEmpty()) UserSettings().setValue(kFolderKey, folder);
}

QString FileDialogFolder() {
  const QString remembered = UserSettings().value(kFolderKey).toString();
  if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
  for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

}  // namespace korvane
