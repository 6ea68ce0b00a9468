// The window's pictures, loaded once from the program's resources and held until the
// window goes: however often it paints, the number of pictures held stays the same.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "presenter/dialog_host.h"

namespace korvane {

class PictureStore {
 public:
  PictureStore();

  const QPixmap& Background() const { return background_; }
  const QPixmap& Lamp(LampPicture picture) const { return picture == LampPicture::Lit ? lampLit_ : lampUnlit_; }
  const QPixmap& SelectLabel() const { return selectLabel_; }
  const QPixmap& SendLabel() const { return sendLabel_; }
  const QIcon& AppIcon() const { return appIcon_; }

  // Pictures loaded since the store was made; the tests watch it stay put.
  int LoadCount() const { return loads_; }

 private:
  QPixmap Load(const char* name);

  int loads_ = 0;
  QPixmap background_;
  QPixmap lampLit_;
  QPixmap lampUnlit_;
  QPixmap selectLabel_;
  QPixmap sendLabel_;
  QIcon appIcon_;
};

}  // namespace korvane
