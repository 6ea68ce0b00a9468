// korvane-catalog end to end, as a maker runs it: add (the first add makes the
// catalogue), sign with the build's test key, verify; then what verify must catch. What
// the tool signs, the updater's own client and openssl alone both accept.
#include <gtest/gtest.h>

#include "catalog/catalog_client.h"
#include "served_catalog.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::ChildErrors;
using testing::ChildProcess;
using testing::ChildSetup;
using testing::TempDir;
using testing::UpdateFileText;

// The exit code stays -1 when the tool does not end in time. The tests expect 0, 1 or 2, so a
// hanging tool fails whichever check follows.
struct ToolRun {
  int exit = -1;
  std::string output;  // stdout and stderr together
};

// Runs a program to its end and gathers what it prints; openssl goes through here too. The output
// is read until no line comes, and only then is the exit awaited, so the child cannot block on a
// full pipe. Each line, and then the exit, may take up to 15 seconds.
ToolRun RunTool(std::vector<std::string> args, const std::string& program = KORVANE_CATALOG_TOOL) {
  ChildSetup setup;
  setup.argv = {program};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.errors = ChildErrors::Output;
  ChildProcess tool(setup);
  ToolRun run;
  while (const auto line = tool.ReadLine(15000ms)) run.output += *line + "\n";
  run.exit = tool.Wait(15000ms).value_or(-1);
  return run;
}

class CatalogToolTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const { folder_.Write(name, content); }

  // Must stay declared before catalog_, whose initialiser calls Path and so reads this folder.
  TempDir folder_{"korvane-maker"};
  const std::string catalog_ = Path("CATALOG.json");
  const std::string key_ = KORVANE_CATALOG_TEST_PRIVATE_KEY;
};

TEST_F(CatalogToolTest, AddSignVerifyAndTheUpdaterAgrees) {
  Write("kv-1.05.tp", UpdateFileText('5'));
  Write("kv-1.06-C.tp", UpdateFileText('6', 40));
  ToolRun run = RunTool({"add", catalog_, Path("kv-1.05.tp"), "--version", "1.05", "--released", "2026-11-02"});
  ASSERT_EQ(run.exit, 0) << run.output;
  run = RunTool({"add", catalog_, Path("kv-1.06-C.tp"), "--version", "1.06-C", "--notes-en", "Charges cold cells gently",
             "--notes-zh", "低温电池慢充"});
  ASSERT_EQ(run.exit, 0) << run.output;
  EXPECT_NE(run.output.find("Sign it again"), std::string::npos) << run.output;
  run = RunTool({"sign", catalog_, "--key", key_});
  ASSERT_EQ(run.exit, 0) << run.output;
  EXPECT_NE(run.output.find("which this updater trusts"), std::string::npos) << run.output;
  run = RunTool({"verify", catalog_});
  EXPECT_EQ(run.exit, 0) << run.output;
  EXPECT_NE(run.output.find("signature valid (key test key)"), std::string::npos) << run.output;

  // A maker can check it with openssl alone.
  EXPECT_EQ(RunTool({"dgst", "-sha256", "-verify", KORVANE_CATALOG_TEST_PUBLIC_KEY, "-signature", catalog_ + ".sig", catalog_},
                KORVANE_OPENSSL)
                .exit,
            0);

  // The updater's client reads the folder as the tool left it.
  CatalogClientSetup setup;
  // The source is a plain folder, so no server or fetcher is set up. The cache lies inside the
  // same folder, which is removed with the fixture's other files.
  setup.source = *ChooseCatalogSource(folder_.path().string()).source;
  setup.cacheFolder = folder_ / "cache";
  CatalogClient client(setup);
  const CatalogRefresh refresh = client.Refresh();
  ASSERT_TRUE(refresh.Ok()) << DescribeRefreshError(refresh.error);
  const CatalogEntry& newest = *refresh.catalog->Newest();
  EXPECT_EQ(newest.version.Text(), "V 1.06-C");
  EXPECT_EQ(newest.notes.chinese, "低温电池慢充");
  // The last entry is 1.05, the one added first and given this release date, so the newer file
  // stands ahead of it in the list.
  EXPECT_EQ(UtcDateText(refresh.catalog->firmware.back().released), "2026-11-02");
  const FirmwareFile file = client.Firmware(newest);
  ASSERT_TRUE(file.Ok()) << DescribeFirmwareError(file.error);
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), UpdateFileText('6', 40));
}

TEST_F(CatalogToolTest, VerifyCatchesEveryChange) {
  Write("kv.tp", UpdateFileText('5'));
  ASSERT_EQ(RunTool({"add", catalog_, Path("kv.tp"), "--version", "1.05"}).exit, 0);
  ASSERT_EQ(RunTool({"sign", catalog_, "--key", key_}).exit, 0);
  // The untouched catalogue has to pass first, so that each refusal below can be put down to the
  // one change made before it.
  ASSERT_EQ(RunTool({"verify", catalog_}).exit, 0);

  // Another key given: the signature is not its.
  testing::CatalogSigner stranger;
  stranger.WritePublicPem(folder_ / "stranger.pem");
  ToolRun run = RunTool({"verify", catalog_, "--key", Path("stranger.pem")});
  EXPECT_EQ(run.exit, 1) << run.output;
  EXPECT_NE(run.output.find("does not match"), std::string::npos) << run.output;
  // The right key passed through the same option is accepted, so the refusal above came from the
  // key and not from the use of --key.
  EXPECT_EQ(RunTool({"verify", catalog_, "--key", KORVANE_CATALOG_TEST_PUBLIC_KEY}).exit, 0);

  // A listed file changed, then the catalogue itself.
  Write("kv.tp", UpdateFileText('6'));
  run = RunTool({"verify", catalog_});
  EXPECT_EQ(run.exit, 1) << run.output;
  EXPECT_NE(run.output.find("SHA-256"), std::string::npos) << run.output;
  // The file is put back before the catalogue is altered; otherwise two things would be wrong at
  // once and the message could be about either.
  Write("kv.tp", UpdateFileText('5'));
  std::string text;
  {
    std::ifstream in(catalog_, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The inner scope has closed the reading stream by now, before the catalogue is written again.
  // The new version has the same length, so nothing but the signed content differs.
  text.replace(text.find("1.05"), 4, "1.07");
  Write("CATALOG.json", text);
  run = RunTool({"verify", catalog_});
  EXPECT_EQ(run.exit, 1) << run.output;
  EXPECT_NE(run.output.find("signature does not match"), std::string::npos) << run.output;
}

TEST_F(CatalogToolTest, AddRefusesWhatWouldMakeABadCatalogue) {
  Write("kv.tp", UpdateFileText('5'));
  Write("notes.tp", "Read me first\n");
  Write("broken.tp", "0009AABB");
  Write("kv 2.tp", UpdateFileText('5'));
  TempDir elsewhere;
  elsewhere.Write("other.tp", UpdateFileText('7'));
  // The rows below need a catalogue that already lists kv.tp as 1.05.
  ASSERT_EQ(RunTool({"add", catalog_, Path("kv.tp"), "--version", "1.05"}).exit, 0);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The rows on kv.tp also fix which complaint comes first. With 1.06 the file name is the clash,
  // with 1.05 the version is reported instead, and the badly written 1.6 and the broken note are
  // both named ahead of the file being listed already. In that note 0xC3 opens a two-byte
  // character, but 0x28 cannot continue one.
  const Case cases[] = {
      {{Path("notes.tp"), "--version", "1.06"}, "no update file: line 1, column 1 has 'R'"},
      {{Path("broken.tp"), "--version", "1.06"}, "block chain breaks"},
      {{(elsewhere / "other.tp").string(), "--version", "1.06"}, "not in the catalogue's folder"},
      {{Path("kv 2.tp"), "--version", "1.06"}, "not a plain file name"},
      {{Path("kv.tp"), "--version", "1.06"}, "already lists kv.tp"},
      {{Path("kv.tp"), "--version", "1.05"}, "already lists 1.05"},
      {{Path("kv.tp"), "--version", "1.6"}, "not written as the charger shows it"},
      {{Path("kv.tp"), "--version", "1.06", "--notes-en", "\xC3\x28"}, "not UTF-8"},
  };
  // The catalogue's bytes are kept from before the first refusal and compared once after the last,
  // so a change made by one of the rows shows at the end.
  const std::string before = [&] {
    std::ifstream in(catalog_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (const Case& c : cases) {
    std::vector<std::string> args{"add", catalog_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exit, 1) << c.says << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  std::ifstream in(catalog_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "a refused add changes nothing";
  // With no file or version given the command itself is incomplete, which exits with 2; the
  // refusals above exit with 1.
  EXPECT_EQ(RunTool({"add", catalog_}).exit, 2);
}

}  // namespace
}  // namespace korvane
