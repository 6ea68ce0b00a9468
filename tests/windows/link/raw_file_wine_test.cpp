// The update file on Windows: while it is being read nobody may write it, while other
// readers are let in; a folder and a device are no update files.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "image/raw_file.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

HANDLE OpenForWriting(const fs::path& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(RawFileOnWine, WritersAreDeniedWhileTheFileIsRead) {
  const fs::path file = fs::temp_directory_path() / L"korvane-sharing-\u00e9.tp";
  std::ofstream(file, std::ios::binary) << "0001AA";
  {
    RawFile update(file);
    ASSERT_EQ(update.Status(), FileOpenStatus::Open);
    const HANDLE writer = OpenForWriting(file, GENERIC_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    const HANDLE reader = OpenForWriting(file, GENERIC_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "another reader is let in";
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    std::uint8_t bytes[8];
    EXPECT_EQ(update.Read(bytes, sizeof bytes), 6);
  }
  const HANDLE writer = OpenForWriting(file, GENERIC_WRITE);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "the file is let go once read";
  if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
  fs::remove(file);
}

TEST(RawFileOnWine, FoldersAndDevicesAreNoUpdateFiles) {
  const RawFile folder(fs::temp_directory_path());
  EXPECT_EQ(folder.Status(), FileOpenStatus::NotRegularFile);
  EXPECT_EQ(folder.Failure(), OpenFailure::Folder);  // said as a folder, not as a device
  const RawFile device(L"NUL");
  EXPECT_EQ(device.Status(), FileOpenStatus::NotRegularFile);
  EXPECT_NE(device.Failure(), OpenFailure::Folder);
  EXPECT_EQ(RawFile(fs::temp_directory_path() / L"absent.tp").Status(), FileOpenStatus::CannotOpen);
}

}  // namespace
}  // namespace korvane
