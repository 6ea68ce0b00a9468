// Where the file dialog opens: the folder of the last update file taken (chosen in the
// dialog, dropped or named on the command line), kept in the user's settings; the first
// time, or when that folder has gone, the downloads folder, where an update usually
// arrives, else the documents folder.
#pragma once

#include <QString>

namespace korvane {

void RememberFolderOf(const QString& file);
QString FileDialogFolder();

}  // namespace korvane
