// The firmware list's behaviour, the same in every window: the catalogue fetched and
// verified in the background, its versions as rows, one chosen and downloaded in the
// background, checked against the catalogue and handed over as the window's update file.
// The Qt and Win32 dialogs only show it and pass the user's clicks on.
//
// Threads: everything here is called on the window's thread. The blocking calls run on
// `background`; when one ends, `wake` is called on that other thread, and the window
// answers by calling Deliver() on its own. Once Close() has run (the destructor runs it),
// `wake` is never called again, so a dialog closed while its fetch goes on is never
// reached by it; the late result is dropped with the work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_client.h"
#include "history/last_failed_update.h"
#include "presenter/dialog_host.h"
#include "protocol/firmware_version.h"
#include "shells/firmware_list/background_work.h"
#include "shells/firmware_list/firmware_rows.h"
#include "shells/firmware_list/list_source.h"

namespace korvane {

enum class ListPhase {
  Fetching,     // the catalogue is on its way
  Listed,       // rows to choose from (perhaps none)
  NoCatalogue,  // none could be had: the origin line says why
  Downloading,  // the chosen firmware is on its way
  Taken,        // it came and passed its checks: TakeFirmware() hands it over
};

// What the window knows when it opens the list.
struct ListContext {
  std::optional<FirmwareVersion> charger;  // the ready charger's version; none when unknown
  std::optional<FailedUpdateFile> lastFailed;
};

// The firmware taken from `entry`: its downloaded bytes read as an update file, and where
// they came from, as the history records it.
CatalogFirmware TakenFirmware(const CatalogEntry& entry, std::vector<std::uint8_t> bytes, std::string from);

class FirmwareList {
 public:
  FirmwareList(ListSource source, ListContext context, BackgroundWork& background, std::function<void()> wake);
  ~FirmwareList();
  FirmwareList(const FirmwareList&) = delete;
  FirmwareList& operator=(const FirmwareList&) = delete;

  // Starts fetching the catalogue (or says at once why there is none).
  void Start();
  bool CanTake(std::size_t row) const { return phase_ == ListPhase::Listed && row < rows_.size(); }
  // Starts downloading the row's firmware; nothing unless CanTake(row).
  void Take(std::size_t row);
  // Takes in what the background work brought: true when something changed.
  bool Deliver();
  // No result is delivered from now on, and work still under way stops after its current
  // fetch.
  void Close();

  ListPhase Phase() const { return phase_; }
  bool Busy() const { return phase_ == ListPhase::Fetching || phase_ == ListPhase::Downloading; }
  const std::vector<FirmwareRow>& Rows() const { return rows_; }
  // Where the catalogue came from and how old it is, or why there is none, or that it
  // is being fetched.
  const std::string& OriginLine() const { return originLine_; }
  // The download under way, or why the last one was refused; empty otherwise.
  const std::string& MessageLine() const { return messageLine_; }
  // The firmware taken, once, in phase Taken.
  std::optional<CatalogFirmware> TakeFirmware() { return std::exchange(taken_, std::nullopt); }

 private:
  struct Shared;
  void TakeIn(CatalogRefresh refresh);
  void TakeIn(FirmwareFile file);

  std::shared_ptr<Shared> shared_;
  BackgroundWork& background_;
  ListContext context_;
  std::string problem_;
  std::string sourceText_;
  ListPhase phase_ = ListPhase::Fetching;
  std::vector<CatalogEntry> entries_;  // the rows' entries, in the rows' order
  std::vector<FirmwareRow> rows_;
  std::optional<std::size_t> downloading_;
  std::string originLine_;
  std::string messageLine_;
  std::optional<CatalogFirmware> taken_;
};

}  // namespace korvane
