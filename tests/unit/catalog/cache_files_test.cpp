/*
 * Checks that replacing a file either puts the whole new content in place or leaves the old state
 * alone, and that the default cache folder follows the environment. The file tests work in a
 * temporary folder and count its entries afterwards, which is how a left-over temporary file would
 * show.
 */
#include "catalog/cache_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/catalog_signer.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using testing::AsBytes;
using testing::TempDir;

std::string Content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Entries(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(ReplaceFileAtomically, ReplacesTheWholeFileAndLeavesNothingBeside) {
  TempDir folder;
  const auto path = folder.Write("CATALOG.json", "old content, longer than the new");
  ASSERT_TRUE(ReplaceFileAtomically(path, AsBytes("new")));
  EXPECT_EQ(Content(path), "new");
  ASSERT_TRUE(ReplaceFileAtomically(folder / "fresh", AsBytes("")));
  EXPECT_EQ(Content(folder / "fresh"), "");
  // CATALOG.json and fresh; a temporary file left behind would make three.
  EXPECT_EQ(Entries(folder.path()), 2u);
}

// A replacement that cannot be made leaves the old file as it was and no temporary file.
TEST(ReplaceFileAtomically, AFailedReplacementKeepsTheOldFile) {
  TempDir folder;
  const auto taken = folder.Folder("taken");  // a folder where the file should go
  folder.Write("taken/inside", "keeps the folder non-empty");
  EXPECT_FALSE(ReplaceFileAtomically(taken, AsBytes("new")));
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  // Just the folder "taken", as Entries does not look inside subfolders.
  EXPECT_EQ(Entries(folder.path()), 1u);
  EXPECT_FALSE(ReplaceFileAtomically(folder / "missing-folder" / "file", AsBytes("new")));
}

// The variables are set for the whole process and stay changed after this test. An absolute
// XDG_CACHE_HOME wins; a relative or unset one falls back to .cache under HOME.
TEST(DefaultCacheFolder, FollowsTheXdgRulesOfThisSystem) {
  ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(DefaultCacheFolder(), std::filesystem::path("/somewhere/cache/korvane"));
  ::setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
  ::setenv("HOME", "/home/owner", 1);
  EXPECT_EQ(DefaultCacheFolder(), std::filesystem::path("/home/owner/.cache/korvane"));
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultCacheFolder(), std::filesystem::path("/home/owner/.cache/korvane"));
}

}  // namespace
}  // namespace korvane
