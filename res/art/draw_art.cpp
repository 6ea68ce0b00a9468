// Draws the window's pictures and the application icon and writes them in the formats the
// Windows resources use, so both desktop programs show the same art.
//   korvane-draw-art <res folder>   writes bitmaps/*.bmp, icons/app.ico and the PNG icons under it
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "image_files.h"
#include "pictures.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvane-draw-art <res folder>\n");
    return 2;
  }
  const QDir res(QString::fromLocal8Bit(argv[1]));
  try {
    using namespace korvane::art;
    if (!res.mkpath("bitmaps") || !res.mkpath("icons")) throw std::runtime_error("cannot create folders");
    std::vector<ElementCheck> checks;
    WriteBmp24(DrawBackground(&checks), res.filePath("bitmaps/background.bmp"));
    WriteBmp24(DrawLamp(true), res.filePath("bitmaps/lamp_lit.bmp"));
    WriteBmp24(DrawLamp(false), res.filePath("bitmaps/lamp_unlit.bmp"));
    WriteBmp24(DrawLabel("SELECT FIRMWARE FILE"), res.filePath("bitmaps/label_select.bmp"));
    WriteBmp24(DrawLabel("SEND FIRMWARE DATA"), res.filePath("bitmaps/label_send.bmp"));
    const QImage icon = DrawAppIcon();
    WriteIco32(icon, res.filePath("icons/app.ico"));
    // The same icon for the Linux desktop's icon theme.
    if (!icon.save(res.filePath("icons/korvane-charger-update.png"), "PNG")) {
      throw std::runtime_error("cannot write the PNG icon");
    }
    // The web page's, for the app a browser installs from it.
    for (const int size : {192, 512}) {
      const QString name = QString("icons/korvane-charger-update-%1.png").arg(size);
      if (!DrawAppIcon(size).convertToFormat(QImage::Format_ARGB32).save(res.filePath(name), "PNG")) {
        throw std::runtime_error("cannot write a PNG icon of the web page");
      }
    }

    int misplaced = 0;
    for (const ElementCheck& c : checks) {
      const bool ok = c.drawn == c.wanted;
      misplaced += ok ? 0 : 1;
      std::printf("%-16s x %3d-%3d y %3d-%3d  %s", qPrintable(c.name), c.drawn.left(), c.drawn.right(),
                  c.drawn.top(), c.drawn.bottom(), ok ? "ok\n" : "");
      if (!ok) {
        std::printf("WANTED x %3d-%3d y %3d-%3d\n", c.wanted.left(), c.wanted.right(), c.wanted.top(),
                    c.wanted.bottom());
      }
    }
    return misplaced == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-draw-art: %s\n", e.what());
    return 1;
  }
}
