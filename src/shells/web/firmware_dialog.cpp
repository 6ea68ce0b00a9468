#include "shells/web/firmware_dialog.h"

#include <emscripten.h>

#include "shells/firmware_list/firmware_list_texts.h"

namespace korvane::page {
namespace {

// The dialog's words come from the module, as every window's list says them.
EM_JS(void, PageOpenFirmwareDialog, (const char* caption, const char* intro, const char* use, const char* cancel,
                                     const char* versionHeading, const char* releasedHeading,
                                     const char* notesHeading, const char* fetching), {
  Module.korvanePage.firmware.open({
    caption: UTF8ToString(caption), intro: UTF8ToString(intro), use: UTF8ToString(use),
    cancel: UTF8ToString(cancel), versionHeading: UTF8ToString(versionHeading),
    releasedHeading: UTF8ToString(releasedHeading), notesHeading: UTF8ToString(notesHeading),
    fetching: UTF8ToString(fetching),
  });
});
EM_JS(void, PageFirmwareRowsBegin, (), { Module.korvaneRows = []; });
EM_JS(void, PageFirmwareRow, (const char* version, const char* released, const char* marks, const char* notes,
                              int onCharger, int older), {
  Module.korvaneRows.push({ version: UTF8ToString(version), released: UTF8ToString(released),
                            marks: UTF8ToString(marks), notes: UTF8ToString(notes),
                            onCharger: onCharger !== 0, older: older !== 0 });
});
EM_JS(void, PageFirmwareRowsDone, (const char* origin), {
  Module.korvanePage.firmware.list(Module.korvaneRows, UTF8ToString(origin));
  Module.korvaneRows = null;
});
EM_JS(void, PageFirmwareMessage, (const char* message, int problem), {
  Module.korvanePage.firmware.message(UTF8ToString(message), problem !== 0);
});
// The row's index, or -1 when the dialog was closed.
EM_ASYNC_JS(int, PageFirmwareChoice, (), { return await Module.korvanePage.firmware.choice(); });
EM_JS(int, PageFirmwareDialogShown, (), { return Module.korvanePage.firmware.shown() ? 1 : 0; });
EM_JS(void, PageCloseFirmwareDialog, (), { Module.korvanePage.firmware.close(); });

std::string Text(std::string_view text) { return std::string(text); }

}  // namespace

void OpenFirmwareDialog() {
  PageOpenFirmwareDialog(Text(kFirmwareListCaption).c_str(), Text(kFirmwareListIntro).c_str(),
                         Text(kUseFirmwareButton).c_str(), Text(kCancelButton).c_str(),
                         Text(kVersionHeading).c_str(), Text(kReleasedHeading).c_str(),
                         Text(kNotesHeading).c_str(), Text(kFetchingCatalogue).c_str());
}

void ShowFirmwareRows(const std::vector<FirmwareRow>& rows, const std::string& origin) {
  PageFirmwareRowsBegin();
  for (const FirmwareRow& row : rows) {
    PageFirmwareRow(row.version.c_str(), row.released.c_str(), MarksText(row).c_str(), NotesText(row).c_str(),
                    row.onCharger ? 1 : 0, row.olderThanCharger ? 1 : 0);
  }
  PageFirmwareRowsDone(origin.c_str());
}

void ShowFirmwareMessage(const std::string& message, bool problem) {
  PageFirmwareMessage(message.c_str(), problem ? 1 : 0);
}

std::optional<std::size_t> AwaitFirmwareChoice() {
  const int row = PageFirmwareChoice();
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

bool FirmwareDialogShown() { return PageFirmwareDialogShown() != 0; }

void CloseFirmwareDialog() { PageCloseFirmwareDialog(); }

}  // namespace korvane::page
