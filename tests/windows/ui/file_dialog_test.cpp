// The file dialog's filter and default extension as the Windows dialog takes them.
#include "shells/win32/file_dialog.h"

#include <gtest/gtest.h>

#include "presenter/texts.h"

namespace korvane::testing {
namespace {

TEST(FileDialog, FilterBecomesADoubleNulList) {
  struct Case {
    std::u16string_view filter;
    std::wstring list;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {kFileFilter, L"config Files (*.tp)\0*.tp\0\0"s},
      {u"config Files (*.tp)|*.tp||", L"config Files (*.tp)\0*.tp\0\0"s},
      {u"A|*.a|B|*.b", L"A\0*.a\0B\0*.b\0\0"s},
      {u"", L"\0\0"s},
  };
  EXPECT_EQ(win32::FilterList(kFileFilter), cases[0].list);
  for (const Case& c : cases) {
    const std::wstring got = win32::FilterList(c.filter);
    // The list must end in two NULs, and the text before must be unchanged.
    EXPECT_EQ(got.substr(0, c.list.size()), c.list);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 1], L'\0');
    EXPECT_EQ(got[got.size() - 2], L'\0');
  }
}

TEST(FileDialog, DefaultExtensionLosesItsWildcardAndDot) {
  EXPECT_EQ(win32::DefaultExtension(kFileDefaultExtension), L"tp");
  EXPECT_EQ(win32::DefaultExtension(u".tp"), L"tp");
  EXPECT_EQ(win32::DefaultExtension(u"tp"), L"tp");
  EXPECT_EQ(win32::DefaultExtension(u""), L"");
}

}  // namespace
}  // namespace korvane::testing
