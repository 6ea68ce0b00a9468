#include "shells/qt/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <string_view>

namespace korvane {

DesktopCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("main", "Installs a firmware update on a Korvane charger."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption catalog(
      QStringLiteral("catalog"),
      QCoreApplication::translate("main",
                                  "Take the firmware list from this web address (https://...), catalogue file "
                                  "or folder instead of the maker's signed catalogue."),
      QStringLiteral("URL|FILE|FOLDER"));
  parser.addOption(catalog);
  parser.addPositionalArgument(QStringLiteral("file"),
                               QCoreApplication::translate("main", "An update file (*.tp) to install."),
                               QStringLiteral("[file]"));
  parser.process(arguments);

  DesktopCommandLine given;
  given.catalog = parser.value(catalog).toStdString();
  for (const QString& argument : parser.positionalArguments()) {
    // Some launchers hand over a file: address even where the entry asks for a path.
    const QString path = argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument;
    // The file dialog gives full paths; a name relative to where the program started means
    // the same file wherever the program goes later.
    given.files.push_back(
        path.isEmpty() ? std::u16string()
                       : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdU16String());
  }
  return given;
}

bool AsksForHelpOrVersion(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--") return false;  // what follows are file names
    if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-?" ||
        argument == "-v" || argument == "--version") {
      return true;
    }
  }
  return false;
}

}  // namespace korvane
