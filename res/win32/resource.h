// Resource ids of the Windows program, shared by korvane_charger.rc and the Win32 host.
// Plain #defines: the resource compiler reads this file too. The control ids equal the
// ControlId values of presenter/layout.h; the host checks that at compile time.
#ifndef KORVANE_RES_WIN32_RESOURCE_H
#define KORVANE_RES_WIN32_RESOURCE_H

// Dialog templates and strings.
#define IDD_ABOUTBOX                100
#define IDS_ABOUTBOX                101
#define IDD_KORVANECHARGER_DIALOG   102
#define IDD_FIRMWARE_LIST           103

// Pictures.
#define IDB_BACKGROUND              129
#define IDB_LAMP_LIT                130
#define IDB_LAMP_UNLIT              131
#define IDB_LABEL_SELECT            132
#define IDB_LABEL_SEND              133

// Icon group.
#define IDI_APP                     136

// The main window's keyboard commands.
#define IDR_MAIN_KEYS               140

// Controls of the main window.
#define IDC_VERSION_TEXT            1000
#define IDC_USB_LAMP                1001
#define IDC_CHARGER_LAMP            1002
#define IDC_MESSAGE_LINE            1003
#define IDC_LINK_GROUP              1004
#define IDC_SELECT_LABEL            1005
#define IDC_PROGRESS_TEXT           1006
#define IDC_LAMP_GROUP              1007
#define IDC_SEND_LABEL              1008

// Controls of the About box that nobody addresses.
#define IDC_ABOUT_STATIC            -1
#define IDC_ABOUT_HISTORY           1100

// Controls of the firmware list; their texts come from the list's own words when it opens.
#define IDC_FIRMWARE_INTRO          1200
#define IDC_FIRMWARE_ROWS           1201
#define IDC_FIRMWARE_NOTES_HEADING  1202
#define IDC_FIRMWARE_NOTES          1203
#define IDC_FIRMWARE_ORIGIN         1204
#define IDC_FIRMWARE_MESSAGE        1205

// The About item of the system menu, and "Firmware updates..." after it.
#define IDM_ABOUTBOX                0x0010
#define IDM_FIRMWARE_LIST           0x0020

// Commands of the main window that no control sends: the keys of IDR_MAIN_KEYS (Ctrl+O,
// Ctrl+U), and the presses a screen reader makes on the action area and the link.
#define IDM_OPEN_UPDATE_FILE        32771
#define IDM_START_UPDATE            32772
#define IDM_ACTIVATE_ACTION         32773
#define IDM_OPEN_SUPPORT_PAGE       32774

#endif
