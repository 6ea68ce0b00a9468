#include "shells/qt/picture_store.h"

#include <QString>

namespace korvane {

PictureStore::PictureStore()
    : background_(Load("bitmaps/background.bmp")),
      lampLit_(Load("bitmaps/lamp_lit.bmp")),
      lampUnlit_(Load("bitmaps/lamp_unlit.bmp")),
      selectLabel_(Load("bitmaps/label_select.bmp")),
      sendLabel_(Load("bitmaps/label_send.bmp")),
      appIcon_(Load("icons/app.ico")) {}

QPixmap PictureStore::Load(const char* name) {
  ++loads_;
  return QPixmap(QStringLiteral(":/korvane/") + QLatin1String(name));
}

}  // namespace korvane
