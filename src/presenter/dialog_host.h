// Everything the main window object asks of the windowing system. One host per window
// shell: Qt (shells/qt), Win32 (shells/win32), the page's canvas (shells/web), and a fake
// in the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/update_record.h"
#include "image/update_file.h"
#include "link/message_sink.h"
#include "presenter/layout.h"
#include "protocol/firmware_version.h"

namespace korvane {

// Message box types and results, with the Windows values: the buttons in the low four
// bits, the icon in the next four.
inline constexpr std::uint32_t kMbTypeMask = 0x0F;
inline constexpr std::uint32_t kMbOk = 0x00;
inline constexpr std::uint32_t kMbOkCancel = 0x01;
inline constexpr std::uint32_t kMbIconMask = 0xF0;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class LampPicture { Unlit, Lit };  // pictures 131 and 130

using IconHandle = std::intptr_t;

// A firmware taken from the signed catalogue: its bytes, downloaded and checked against
// the catalogue, and where they came from.
struct CatalogFirmware {
  UpdateFile file;
  FileOrigin origin;
};

struct FileDialogSettings {
  std::u16string_view filter;            // "description|pattern" pairs
  std::u16string_view defaultExtension;
  std::u16string_view initialName;
  unsigned flags;
};

class DialogHost : public MessageSink {
 public:
  // Window set-up.
  virtual IconHandle LoadAppIcon() = 0;
  // Appends a separator and the About item (command kAboutCommand) to the system menu,
  // or to whatever the platform offers in its place. False when there is no such menu.
  virtual bool AddAboutMenuItem(std::u16string_view text) = 0;
  // Appends the item that lists the firmware catalogue (command kFirmwareListCommand)
  // after About. False when there is no such menu or no catalogue on this platform.
  virtual bool AddFirmwareMenuItem(std::u16string_view /*text*/) { return false; }
  virtual void SetIcons(IconHandle icon) = 0;  // big, then small
  virtual void SetTitle(std::u16string_view title) = 0;
  virtual void SetOuterSize(Size size) = 0;    // at the top-left corner, z-order unchanged
  virtual void MoveControl(const ControlPlacement& placement) = 0;
  virtual void ShowControl(int id, bool visible) = 0;
  virtual void SetControlText(int id, std::u16string_view text) = 0;
  virtual void SetLampPicture(int id, LampPicture picture) = 0;

  // Painting, called from inside the host's own paint handling.
  virtual bool IsMinimised() = 0;
  virtual Size ClientSize() = 0;
  virtual Size IconSize() = 0;
  virtual void EraseIconBackground() = 0;
  virtual void DrawAppIcon(std::int32_t x, std::int32_t y) = 0;
  virtual void DrawBackground(Size client) = 0;  // picture 129 stretched over the client area
  virtual void InvalidateRect(const Rect& area, bool erase) = 0;
  virtual void UpdateWindow() = 0;              // repaint what is invalid, now

  // Modal boxes. No caption means the application's name.
  virtual int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                         std::uint32_t type) = 0;
  virtual void ShowAboutBox() = 0;
  // The catalogue's list (modal): the versions with their notes, the charger's marked (none
  // when it is not known), the one of the last failed update marked; a firmware the user
  // takes with "Use this firmware", downloaded and checked, or nothing.
  virtual std::optional<CatalogFirmware> ChooseCatalogFirmware(
      const std::optional<FirmwareVersion>& /*charger*/) {
    return std::nullopt;
  }
  // nullopt when the dialog was cancelled or could not be shown.
  virtual std::optional<std::u16string> ChooseFile(const FileDialogSettings& settings) = 0;
  // The update file just taken, chosen in the file dialog or given without it: a desktop
  // host keeps its folder and opens the next file dialog there.
  virtual void RememberUpdateFile(std::u16string_view path) = 0;

  virtual void SetTimer(std::uint32_t id, std::uint32_t periodMs) = 0;
  virtual void KillTimer(std::uint32_t id) = 0;
  // Dispatches every message already waiting, then returns.
  virtual void PumpWaitingMessages() = 0;

  virtual void OpenWebAddress(std::u16string_view address) = 0;
  virtual void SetHandCursor() = 0;

  // Held from the moment the update stops the monitor's timer until the transfer has
  // ended, however it ends: a computer that sleeps halfway leaves the charger with part
  // of its firmware. Hosts without such a service ignore it.
  virtual void KeepSystemAwake(bool /*awake*/) {}

  void ShowMessage(std::u16string_view text) override { MessageBox(text, std::nullopt, kMbOk); }
};

}  // namespace korvane
