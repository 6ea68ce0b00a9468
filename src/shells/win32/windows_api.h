// windows.h for the Win32 host. The host's MessageBox operation shares its name with a
// windows.h macro; the macro goes, so that every file sees the same member, and the
// host calls MessageBoxW by name.
#pragma once

#include <windows.h>

#ifdef MessageBox
#undef MessageBox
#endif
