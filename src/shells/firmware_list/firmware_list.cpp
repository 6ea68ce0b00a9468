/*
 * Moves the firmware list through its phases on the window's thread. Start and Take each hand one
 * blocking client call to the background; the work leaves its result in a slot of the shared state
 * and calls `wake`, and Deliver empties the slots and lets TakeIn set the next phase. Start comes
 * first, since Take needs the rows its result brings.
 */
#include "shells/firmware_list/firmware_list.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "catalog/version_spelling.h"
#include "image/update_file.h"
#include "shells/firmware_list/firmware_list_texts.h"

namespace korvane {
namespace {

// Once the list is closed, the fetches its work still has to make fail at once: a closed
// list's refresh does not go on to fetch the signature of a catalogue nobody will read.
class StoppableFetcher final : public Fetcher {
 public:
  explicit StoppableFetcher(std::unique_ptr<Fetcher> inner) : inner_(std::move(inner)) {}
  void Stop() { stopped_.store(true); }
  FetchResult Fetch(const std::string& address, const FetchLimits& limits) override {
    // Looked at only before a fetch begins: one already inside `inner_` runs to its end. Without
    // an inner fetcher each fetch fails the same way.
    if (stopped_.load() || !inner_) {
      FetchResult result;
      result.error.failure = FetchFailure::Interrupted;
      result.error.address = address;
      return result;
    }
    return inner_->Fetch(address, limits);
  }

 private:
  std::unique_ptr<Fetcher> inner_;
  // Atomic because Stop() comes from the window's thread while Fetch() runs on the work's.
  std::atomic<bool> stopped_{false};
};

}  // namespace

// What the window's thread and the background work share; it lives as long as either
// holds it, so work that ends after the dialog has gone touches only this.
struct FirmwareList::Shared {
  // Declared before `client`, which keeps a pointer to it: members go in reverse order, so the
  // client is destroyed first.
  StoppableFetcher fetcher;
  std::unique_ptr<CatalogClient> client;  // used by one piece of work at a time
  std::mutex lock;
  bool closed = false;
  std::function<void()> wake;
  std::optional<CatalogRefresh> refresh;  // results not yet delivered
  std::optional<FirmwareFile> firmware;

  explicit Shared(std::unique_ptr<Fetcher> inner) : fetcher(std::move(inner)) {}

  // Called by the work when it ends.
  template <typename Result>
  void Finish(std::optional<Result>& slot, Result result) {
    // Held across `wake` as well, so Close() cannot return while a wake is running. `wake` must
    // therefore only pass the word on: calling Deliver() or Close() from inside it would lock this
    // mutex twice.
    const std::lock_guard hold(lock);
    if (closed) return;
    slot = std::move(result);
    wake();
  }
};

CatalogFirmware TakenFirmware(const CatalogEntry& entry, std::vector<std::uint8_t> bytes, std::string from) {
  return {UpdateFileFromBytes(entry.file, std::move(bytes)), {CatalogVersionText(entry.version), std::move(from)}};
}

FirmwareList::FirmwareList(ListSource source, ListContext context, BackgroundWork& background,
                           std::function<void()> wake)
    : shared_(std::make_shared<Shared>(std::move(source.fetcher))),
      background_(background),
      context_(std::move(context)),
      problem_(std::move(source.problem)) {
  shared_->wake = std::move(wake);
  if (source.setup) {
    // The set-up arrives pointing at the bare fetcher; pointed at the wrapper instead, the
    // client's fetches heed Close().
    source.setup->fetcher = &shared_->fetcher;
    shared_->client = std::make_unique<CatalogClient>(std::move(*source.setup));
    sourceText_ = shared_->client->Source().Text();
  }
}

FirmwareList::~FirmwareList() { Close(); }

void FirmwareList::Close() {
  const std::lock_guard hold(shared_->lock);
  shared_->closed = true;
  shared_->fetcher.Stop();
}

void FirmwareList::Start() {
  // No work is started here, so `wake` will not come: the phase and origin line are already final
  // when Start() returns.
  if (!shared_->client) {
    phase_ = ListPhase::NoCatalogue;
    originLine_ = std::string(kCatalogueUnusable) + problem_;
    return;
  }
  phase_ = ListPhase::Fetching;
  originLine_ = kFetchingCatalogue;
  // Captures the shared state and not `this`, so the list may be destroyed while the refresh runs.
  background_.Run([shared = shared_] { shared->Finish(shared->refresh, shared->client->Refresh()); });
}

void FirmwareList::Take(std::size_t row) {
  if (!CanTake(row)) return;
  phase_ = ListPhase::Downloading;
  downloading_ = row;
  messageLine_ = std::string(kDownloadingFirmware) + rows_[row].version + "...";
  // The entry is copied, leaving `entries_` to the window's thread alone.
  background_.Run([shared = shared_, entry = entries_[row]] {
    shared->Finish(shared->firmware, shared->client->Firmware(entry));
  });
}

bool FirmwareList::Deliver() {
  std::optional<CatalogRefresh> refresh;
  std::optional<FirmwareFile> firmware;
  {
    const std::lock_guard hold(shared_->lock);
    // Exchanged, not just moved from: a moved-from optional still holds a value and would be
    // delivered again.
    refresh = std::exchange(shared_->refresh, std::nullopt);
    firmware = std::exchange(shared_->firmware, std::nullopt);
  }
  if (refresh && phase_ == ListPhase::Fetching) {
    TakeIn(std::move(*refresh));
    return true;
  }
  if (firmware && phase_ == ListPhase::Downloading) {
    TakeIn(std::move(*firmware));
    return true;
  }
  return false;
}

void FirmwareList::TakeIn(CatalogRefresh refresh) {
  if (!refresh.Ok()) {
    phase_ = ListPhase::NoCatalogue;
    originLine_ = std::string(kCatalogueUnusable) + DescribeRefreshError(refresh.error);
    return;
  }
  entries_ = refresh.catalog->firmware;
  // Sorted before the rows are made, so that one index means the same firmware in `entries_` and
  // `rows_`.
  SortNewestFirst(entries_);
  rows_ = FirmwareRows(entries_, context_.charger, context_.lastFailed, sourceText_);
  phase_ = ListPhase::Listed;
  originLine_ = sourceText_ + ": " + DescribeCatalogOrigin(refresh);
  messageLine_ = entries_.empty() ? std::string(kNoFirmwareListed) : std::string();
}

void FirmwareList::TakeIn(FirmwareFile file) {
  const CatalogEntry& entry = entries_[*downloading_];
  downloading_.reset();
  if (!file.Ok()) {
    // Back to Listed with the rows kept, so the same row or another can be tried again.
    phase_ = ListPhase::Listed;
    messageLine_ = DescribeFirmwareError(file.error);
    return;
  }
  taken_ = TakenFirmware(entry, std::move(file.bytes), sourceText_);
  phase_ = ListPhase::Taken;
  messageLine_.clear();
}

}  // namespace korvane
