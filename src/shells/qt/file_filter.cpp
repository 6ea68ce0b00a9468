#include "shells/qt/file_filter.h"

namespace korvane {

QStringList NameFilters(std::u16string_view pairs) {
  const QStringList parts = QString::fromUtf16(pairs.data(), static_cast<qsizetype>(pairs.size()))
                                .split(QLatin1Char('|'), Qt::KeepEmptyParts);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already names its patterns in parentheses is shown as it is.
    filters << (description.contains(QLatin1Char('(')) ? description
                                                       : description + QStringLiteral(" (") + patterns +
                                                             QLatin1Char(')'));
  }
  return filters;
}

QString DefaultSuffix(std::u16string_view extension) {
  QString suffix = QString::fromUtf16(extension.data(), static_cast<qsizetype>(extension.size()));
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

}  // namespace korvane
