// One QApplication for every test of the window, on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

// Qt and fontconfig hold caches until exit; the leak checker would count them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
