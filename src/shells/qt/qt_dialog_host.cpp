#include "shells/qt/qt_dialog_host.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "history/history_file.h"
#include "history/last_failed_update.h"
#include "shells/qt/about_box.h"
#include "shells/qt/firmware_list_dialog.h"
#include "shells/qt/file_dialog_folder.h"
#include "shells/qt/file_filter.h"
#include "presenter/texts.h"

namespace korvane {
namespace {

constexpr IconHandle kAppIconHandle = 136;  // the icon group's resource number
constexpr Size kIconSize{32, 32};

QMessageBox::Icon BoxIcon(std::uint32_t type) {
  switch (type & kMbIconMask) {
    case kMbIconError:
      return QMessageBox::Critical;
    case kMbIconWarning:
      return QMessageBox::Warning;
    case kMbIconQuestion:
      return QMessageBox::Question;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QtDialogHost::QtDialogHost(MainWindow& window) : window_(window) {}

QtDialogHost::~QtDialogHost() = default;

void QtDialogHost::BeginPaint(QPainter& painter) {
  painter_ = &painter;
  pendingTexts_.clear();
  pendingLamps_.clear();
}

void QtDialogHost::EndPaint() {
  painter_ = nullptr;
  // Only each control's last value counts, as only it would show on the next paint.
  for (const auto& [id, text] : pendingTexts_) window_.Controls().SetText(id, text);
  for (const auto& [id, picture] : pendingLamps_) window_.Controls().SetLamp(id, picture);
  pendingTexts_.clear();
  pendingLamps_.clear();
}

IconHandle QtDialogHost::LoadAppIcon() { return kAppIconHandle; }

bool QtDialogHost::AddAboutMenuItem(std::u16string_view text) {
  window_.SetAboutMenuText(ToQString(text));
  return true;
}

bool QtDialogHost::AddFirmwareMenuItem(std::u16string_view text) {
  window_.SetFirmwareMenuText(ToQString(text));
  return true;
}

void QtDialogHost::SetIcons(IconHandle icon) {
  if (icon == kAppIconHandle) window_.setWindowIcon(window_.Pictures().AppIcon());
}

void QtDialogHost::SetTitle(std::u16string_view title) { window_.setWindowTitle(ToQString(title)); }

void QtDialogHost::SetOuterSize(Size) {
  // The window manager owns the frame here: what the outer size is meant to leave, the
  // background's client area, is set directly.
  window_.setFixedSize(kClientSize.width, kClientSize.height);
}

void QtDialogHost::MoveControl(const ControlPlacement& placement) { window_.Controls().Move(placement); }

void QtDialogHost::ShowControl(int id, bool visible) { window_.Controls().Show(id, visible); }

void QtDialogHost::SetControlText(int id, std::u16string_view text) {
  if (painter_ != nullptr) {
    pendingTexts_[id] = ToQString(text);
  } else {
    window_.Controls().SetText(id, ToQString(text));
  }
}

void QtDialogHost::SetLampPicture(int id, LampPicture picture) {
  if (painter_ != nullptr) {
    pendingLamps_[id] = picture;
  } else {
    window_.Controls().SetLamp(id, picture);
  }
}

bool QtDialogHost::IsMinimised() { return window_.isMinimized(); }

Size QtDialogHost::ClientSize() { return {window_.width(), window_.height()}; }

Size QtDialogHost::IconSize() { return kIconSize; }

void QtDialogHost::EraseIconBackground() {
  if (painter_ != nullptr) painter_->fillRect(window_.rect(), Qt::black);
}

void QtDialogHost::DrawAppIcon(std::int32_t x, std::int32_t y) {
  if (painter_ == nullptr) return;
  painter_->drawPixmap(x, y, window_.Pictures().AppIcon().pixmap(kIconSize.width, kIconSize.height));
}

void QtDialogHost::DrawBackground(Size client) {
  if (painter_ == nullptr) return;
  // Stretched over the whole client area; Qt clips it to the region being repainted.
  painter_->drawPixmap(QRect(0, 0, client.width, client.height), window_.Pictures().Background());
}

void QtDialogHost::InvalidateRect(const Rect& area, bool) {
  window_.update(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void QtDialogHost::UpdateWindow() { window_.repaint(); }

int QtDialogHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                             std::uint32_t type) {
  QMessageBox box(&window_);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(ToQString(caption ? *caption : kBoxCaption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  box.setIcon(BoxIcon(type));
  if ((type & kMbTypeMask) == kMbOkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
  // The box's own event loop: timer ticks and paints go on while it is open.
  return box.exec() == QMessageBox::Ok ? kIdOk : kIdCancel;
}

void QtDialogHost::ShowAboutBox() {
  AboutBox box(&window_, window_.Pictures().AppIcon(), QString::fromStdString(Utf8Path(historyFile_)));
  box.exec();
}

std::optional<CatalogFirmware> QtDialogHost::ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) {
  const ListContext context{charger, historyFile_.empty() ? std::nullopt : LastFailedUpdate(historyFile_)};
  FirmwareListDialog dialog(&window_, listSource ? listSource() : OpenListSource(catalogSource_), context,
                            listWork_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Taken();
}

std::optional<std::u16string> QtDialogHost::ChooseFile(const FileDialogSettings& settings) {
  return fileChoice ? fileChoice(settings) : RunFileDialog(settings);
}

std::optional<std::u16string> QtDialogHost::RunFileDialog(const FileDialogSettings& settings) {
  QFileDialog dialog(&window_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);  // the file must exist
  dialog.setNameFilters(NameFilters(settings.filter));
  dialog.setDefaultSuffix(DefaultSuffix(settings.defaultExtension));
  dialog.setDirectory(FileDialogFolder());
  dialog.selectFile(ToQString(settings.initialName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdU16String();
}

void QtDialogHost::RememberUpdateFile(std::u16string_view path) { RememberFolderOf(ToQString(path)); }

void QtDialogHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  std::unique_ptr<QTimer>& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, &window_, [this, id] { window_.OnTimerTick(id); });
  }
  timer->start(static_cast<int>(periodMs));
}

void QtDialogHost::KillTimer(std::uint32_t id) {
  const auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

bool QtDialogHost::TimerActive(std::uint32_t id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

void QtDialogHost::StopTimers() {
  for (auto& [id, timer] : timers_) timer->stop();
}

void QtDialogHost::PumpWaitingMessages() { QCoreApplication::processEvents(); }

void QtDialogHost::OpenWebAddress(std::u16string_view address) {
  // The address is kept without a scheme, as the Windows shell takes it.
  const QUrl url(QStringLiteral("https://") + ToQString(address));
  if (urlOpener) {
    urlOpener(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

void QtDialogHost::SetHandCursor() { window_.ShowHandCursor(); }

}  // namespace korvane
