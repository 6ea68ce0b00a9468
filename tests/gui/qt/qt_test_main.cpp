// One QApplication for every test of the window, on the offscreen platform, with settings
// and the user's folders in a scratch home of the run's own: the window keeps where its
// file dialog was last and the firmware catalogues it fetched, and a test run must neither
// read nor change the user's.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Qt and fontconfig hold caches until exit; the leak checker would count them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());  // the firmware catalogue's
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
