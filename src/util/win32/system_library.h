// A DLL of Windows' own, loaded at run time from the system folder and nowhere else.
// bcrypt.dll and winhttp.dll are not among the DLLs the loader always takes from the
// system folder, so a static import would let a file of the same name beside the
// program (say, in a downloads folder) be loaded in their place.
#pragma once

#include <windows.h>

namespace korvane::win32 {

class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name);
  ~SystemLibrary();
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }

  // The exported function as the type of its declaration (decltype(&Function)); null
  // when the library or the function is missing.
  template <typename Function>
  Function Find(const char* name) const {
    if (module_ == nullptr) return nullptr;
    // Through the generic function type, which every function pointer may be cast to.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace korvane::win32
