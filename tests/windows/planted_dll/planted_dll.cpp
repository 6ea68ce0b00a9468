// A DLL that someone else left in the folder a program was downloaded to, under the name
// of a system DLL. Built at test time, once for each name, with an export list made from
// the system DLL's import library: every export answers "not supported", so a program
// that takes it in still starts far enough for its code to run. Loading it is all it
// takes: it leaves the file "<its own path>.ran" behind.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      lstrcatW(path, L".ran");
      const HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
  }
  return TRUE;
}

// Every exported name leads here (the test's export list maps them all to it).
extern "C" LONG_PTR WINAPI planted_export() { return static_cast<LONG_PTR>(0xC00000BBL); }
