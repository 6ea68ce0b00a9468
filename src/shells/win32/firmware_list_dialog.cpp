/*
 * Shows a modal list of firmware versions and returns the one the user takes. The list object does
 * its work in the background and wakes the dialog with a posted message; the dialog thread then
 * calls Deliver and either redraws from the list's state or, once a firmware is taken, closes with
 * IDOK. Rows on screen have the same indexes as the list's rows, so a selected index is used
 * directly for notes and for taking.
 */
#include "shells/win32/firmware_list_dialog.h"

#include <commctrl.h>

#include <string>

#include "resource.h"
#include "shells/firmware_list/firmware_list_texts.h"
#include "util/utf.h"
#include "util/wide_text.h"

namespace korvane::win32 {
namespace {

// Posted by the worker's wake: what it brought waits in the list.
constexpr UINT kListWorkDone = WM_APP + 0x20;

std::wstring WideText(std::string_view utf8) { return Wide(FromUtf8(utf8)); }

// Edit controls break lines at "\r\n" only.
std::wstring EditText(std::string_view utf8) {
  std::wstring text;
  for (wchar_t c : WideText(utf8)) {
    // "a\nb" becomes "a\r\nb"; a "\r" already present is copied as it is, so the input is expected
    // to use bare "\n".
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

// Lives on the stack of ShowFirmwareListDialog for the whole modal run; the window keeps only a
// pointer to it.
struct ListDialog {
  ListDialog(ListSource source, ListContext context, BackgroundWork& background)
      // The wake runs on the worker's thread, never after the list is closed, which
      // WM_DESTROY does before the window handle goes.
      : list(std::move(source), std::move(context), background,
             [this] { PostMessageW(hwnd, kListWorkDone, 0, 0); }) {}

  FirmwareList list;
  HWND hwnd = nullptr;
  // Row count last put on screen, compared in ShowState to tell whether the rows must be rebuilt.
  std::size_t shownRows = 0;
  std::optional<CatalogFirmware> taken;
};

ListDialog* DialogOf(HWND hwnd) { return reinterpret_cast<ListDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

HWND Rows(HWND hwnd) { return GetDlgItem(hwnd, IDC_FIRMWARE_ROWS); }

// Gives -1 when no row is selected, so callers test the sign before they index with it.
int SelectedRow(HWND hwnd) { return ListView_GetNextItem(Rows(hwnd), -1, LVNI_SELECTED); }

bool CanTake(const ListDialog& dialog) {
  const int row = SelectedRow(dialog.hwnd);
  return row >= 0 && dialog.list.CanTake(static_cast<std::size_t>(row));
}

void ShowNotes(const ListDialog& dialog) {
  const int row = SelectedRow(dialog.hwnd);
  const std::wstring notes =
      row < 0 ? std::wstring() : EditText(NotesText(dialog.list.Rows()[static_cast<std::size_t>(row)]));
  SetDlgItemTextW(dialog.hwnd, IDC_FIRMWARE_NOTES, notes.c_str());
}

void AddColumn(HWND rows, int index, std::string_view heading, int width) {
  std::wstring text = WideText(heading);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = text.data();
  column.cx = width;
  column.iSubItem = index;
  ListView_InsertColumn(rows, index, &column);
}

// Refills the control from the list. Deleting, inserting and selecting send notifications back
// into Notify while this runs, which works because the list's own rows are already complete.
void ShowRows(ListDialog& dialog) {
  HWND rows = Rows(dialog.hwnd);
  ListView_DeleteAllItems(rows);
  int index = 0;
  for (const FirmwareRow& row : dialog.list.Rows()) {
    // The control is given pointers into these strings, so they must live until the calls below
    // return.
    std::wstring version = WideText(row.version), released = WideText(row.released), marks = WideText(MarksText(row));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = version.data();
    ListView_InsertItem(rows, &item);
    ListView_SetItemText(rows, index, 1, released.data());
    ListView_SetItemText(rows, index, 2, marks.data());
    ++index;
  }
  dialog.shownRows = dialog.list.Rows().size();
  if (index > 0) {  // the newest, selected
    ListView_SetItemState(rows, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

// The list's state on screen: its rows once they come, the two lines, the buttons.
void ShowState(ListDialog& dialog) {
  // Rebuilding only when the count differs keeps the user's selection through other state changes.
  // It must come before the button and the notes, which depend on the selected row.
  if (dialog.list.Rows().size() != dialog.shownRows) ShowRows(dialog);
  EnableWindow(Rows(dialog.hwnd), dialog.list.Busy() ? FALSE : TRUE);
  EnableWindow(GetDlgItem(dialog.hwnd, IDOK), CanTake(dialog) ? TRUE : FALSE);
  SetDlgItemTextW(dialog.hwnd, IDC_FIRMWARE_ORIGIN, WideText(dialog.list.OriginLine()).c_str());
  SetDlgItemTextW(dialog.hwnd, IDC_FIRMWARE_MESSAGE, WideText(dialog.list.MessageLine()).c_str());
  ShowNotes(dialog);
}

void Initialise(HWND hwnd, ListDialog& dialog) {
  // The handle must be set before Start, since the wake posts to it.
  dialog.hwnd = hwnd;
  SetWindowTextW(hwnd, WideText(kFirmwareListCaption).c_str());
  SetDlgItemTextW(hwnd, IDC_FIRMWARE_INTRO, WideText(kFirmwareListIntro).c_str());
  SetDlgItemTextW(hwnd, IDC_FIRMWARE_NOTES_HEADING, WideText(kNotesHeading).c_str());
  SetDlgItemTextW(hwnd, IDOK, WideText(kUseFirmwareButton).c_str());
  SetDlgItemTextW(hwnd, IDCANCEL, WideText(kCancelButton).c_str());
  HWND rows = Rows(hwnd);
  ListView_SetExtendedListViewStyle(rows, LVS_EX_FULLROWSELECT);
  AddColumn(rows, 0, kVersionHeading, 90);
  AddColumn(rows, 1, kReleasedHeading, 90);
  AddColumn(rows, 2, kMarksHeading, 220);
  dialog.list.Start();
  ShowState(dialog);
}

// Checks again for itself because a double click gets here without passing through the button,
// which may be disabled. The taking ends later, when kListWorkDone finds the phase Taken.
void Use(ListDialog& dialog) {
  if (!CanTake(dialog)) return;
  dialog.list.Take(static_cast<std::size_t>(SelectedRow(dialog.hwnd)));
  ShowState(dialog);
}

INT_PTR Notify(ListDialog& dialog, const NMHDR& header) {
  if (header.idFrom != IDC_FIRMWARE_ROWS) return FALSE;
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Selection changes arrive as state changes; other item changes affect neither the notes nor
    // the button.
    if ((change.uChanged & LVIF_STATE) != 0) {
      ShowNotes(dialog);
      EnableWindow(GetDlgItem(dialog.hwnd, IDOK), CanTake(dialog) ? TRUE : FALSE);
    }
  } else if (header.code == NM_DBLCLK) {
    Use(dialog);
  }
  return FALSE;
}

INT_PTR CALLBACK ListDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Stored before Initialise, whose list calls already send notifications that look the pointer
    // up.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    Initialise(hwnd, *reinterpret_cast<ListDialog*>(lParam));
    return TRUE;
  }
  ListDialog* dialog = DialogOf(hwnd);
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer yet and take the
  // default handling.
  if (dialog == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        Use(*dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      return Notify(*dialog, *reinterpret_cast<const NMHDR*>(lParam));
    case kListWorkDone:
      if (!dialog->list.Deliver()) return TRUE;
      if (dialog->list.Phase() == ListPhase::Taken) {
        // Moved into the dialog's own state before closing, so the result outlasts the window.
        dialog->taken = dialog->list.TakeFirmware();
        EndDialog(hwnd, IDOK);
      } else {
        ShowState(*dialog);
      }
      return TRUE;
    case WM_DESTROY:
      // Closed while the handle is still valid, on whichever path the dialog ends, so no wake
      // posts to a dead window.
      dialog->list.Close();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<CatalogFirmware> ShowFirmwareListDialog(HINSTANCE instance, HWND owner, ListSource source,
                                                      ListContext context, BackgroundWork& background) {
  ListDialog dialog(std::move(source), std::move(context), background);
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_FIRMWARE_LIST), owner, ListDialogProc,
                                         reinterpret_cast<LPARAM>(&dialog));
  // IDOK is passed to EndDialog only after taken has been set; cancelling and a dialog that could
  // not be created both end here with nothing.
  if (result != IDOK) return std::nullopt;
  return std::move(dialog.taken);
}

}  // namespace korvane::win32
