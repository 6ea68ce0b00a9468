// Start-up of both Windows programs: a DLL loaded by name comes from the system folder.
#pragma once

#include <windows.h>

namespace korvane {

// Owners run the programs from the folder they downloaded them to, where anyone may have
// left a DLL under a system DLL's name. Windows takes its known DLLs from the system
// folder whatever lies beside the program; from this call on, every DLL loaded by name
// in the process (the digest's and the accessibility library, and those the system's own
// DLLs load for the file dialog or the themes) comes from there too. Each program makes
// it first. Windows 7 without its update KB2533623 lacks the call and keeps its order.
inline void LoadDllsFromSystemFolderOnly() {
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault != nullptr) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace korvane
