#include "ui/qt/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace korvane {

std::vector<std::u16string> CommandLineFiles(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("main", "Installs a firmware update on a Korvane charger."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QCoreApplication::translate("main", "An update file (*.tp) to install."),
                               QStringLiteral("[file]"));
  parser.process(arguments);

  std::vector<std::u16string> files;
  for (const QString& argument : parser.positionalArguments()) {
    // Some launchers hand over a file: address even where the entry asks for a path.
    const QString path = argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument;
    // The file dialog gives full paths; a name relative to where the program started means
    // the same file wherever the program goes later.
    files.push_back(
        path.isEmpty() ? std::u16string()
                       : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdU16String());
  }
  return files;
}

}  // namespace korvane
