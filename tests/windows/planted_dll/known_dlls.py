#!/usr/bin/env python3
"""Which DLLs a Windows program or installer names in its import table that Windows would
look for in the program's own folder first.

Windows takes a known DLL (the list under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session
Manager\\KnownDLLs) from the system folder whatever lies beside the program, and the
common controls from the side-by-side store when the program's manifest asks for their
version 6. Any other imported DLL is searched for in the program's folder first: a file
of that name left in a downloads folder would be loaded and run.

Usage: known_dlls.py FILE...   prints each such import, exits 1 when there is one.
"""
import re
import subprocess
import sys

# Windows 10 and 11; ntdll is always the system's own.
KNOWN_DLLS = {
    'advapi32.dll', 'clbcatq.dll', 'combase.dll', 'comdlg32.dll', 'coml2.dll', 'difxapi.dll',
    'gdi32.dll', 'gdiplus.dll', 'imagehlp.dll', 'imm32.dll', 'kernel32.dll', 'msctf.dll',
    'msvcrt.dll', 'normaliz.dll', 'nsi.dll', 'ole32.dll', 'oleaut32.dll', 'psapi.dll',
    'rpcrt4.dll', 'sechost.dll', 'setupapi.dll', 'shcore.dll', 'shell32.dll', 'shlwapi.dll',
    'user32.dll', 'wldap32.dll', 'ws2_32.dll', 'ntdll.dll',
}
COMMON_CONTROLS = 'comctl32.dll'


def imported_dlls(path):
    """The DLL names of the file's import table, in lower case."""
    dump = subprocess.run(['objdump', '-p', path], capture_output=True, text=True, check=True).stdout
    return [name.lower() for name in re.findall(r'^\s*DLL Name: (\S+)$', dump, re.MULTILINE)]


def asks_for_common_controls_6(path):
    # The manifest is stored as plain UTF-8 among the resources.
    with open(path, 'rb') as f:
        data = f.read()
    return re.search(rb'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.', data) is not None


def searched_in_own_folder(path):
    """The imports of `path` that Windows looks for beside it first."""
    found = []
    for dll in imported_dlls(path):
        if dll in KNOWN_DLLS:
            continue
        if dll == COMMON_CONTROLS and asks_for_common_controls_6(path):
            continue
        found.append(dll)
    return found


def main(paths):
    bad = False
    for path in paths:
        for dll in searched_in_own_folder(path):
            print('%s imports %s, which is no known DLL: Windows looks for it beside the program first'
                  % (path, dll))
            bad = True
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
