// Simulated bridges are files anyone might try to plant; the link lists and opens only
// those the current user made, in a folder only that user can change, naming a
// character device of that user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "link/posix/linux_bridges.h"
#include "link_rig.h"
#include "open_watch.h"
#include "pty_pair.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kGoodId[] = "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
// Also a bridge to discovery, and listed first if it were trusted, so it would win.
constexpr char kPlantedId[] = "USB\\VID_DEAD&PID_BEEF\\SILICON_LABORATORIES-0001";
constexpr uid_t kOtherUser = 65534;

struct Plot {
  fs::path dir;   // the devices folder
  fs::path root;  // a private folder beside it
  std::vector<std::unique_ptr<PtyPair>>* ptys;

  std::string NewPty() {
    ptys->push_back(std::make_unique<PtyPair>());
    return ptys->back()->path();
  }
  static void WriteEntry(const fs::path& file, const std::string& id, const std::string& node) {
    std::ofstream(file) << "instance-id=" << id << "\npath=" << node << "\n";
  }
};

struct Case {
  const char* what;
  bool needsRoot;   // giving a file away takes administrator rights
  bool goodListed;  // false when the whole folder is refused
  // Plants the untrusted entry; returns the files that must never be opened.
  std::function<std::vector<std::string>(Plot&)> plant;
};

const Case kCases[] = {
    {"entry file of another user", true, true,
     [](Plot& p) {
       const std::string node = p.NewPty();
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, node);
       EXPECT_EQ(::chown((p.dir / "a.device").c_str(), kOtherUser, kOtherUser), 0);
       return std::vector<std::string>{node};
     }},
    {"entry that is a symbolic link", false, true,
     [](Plot& p) {
       const std::string node = p.NewPty();
       Plot::WriteEntry(p.root / "elsewhere.device", kPlantedId, node);
       fs::create_symlink(p.root / "elsewhere.device", p.dir / "a.device");
       return std::vector<std::string>{node, (p.root / "elsewhere.device").string()};
     }},
    {"node that is a regular file", false, true,
     [](Plot& p) {
       std::ofstream(p.root / "plain") << "not a tty";
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, (p.root / "plain").string());
       return std::vector<std::string>{(p.root / "plain").string()};
     }},
    {"node that is a fifo", false, true,
     [](Plot& p) {
       EXPECT_EQ(::mkfifo((p.root / "fifo").c_str(), 0600), 0);
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, (p.root / "fifo").string());
       return std::vector<std::string>{(p.root / "fifo").string()};
     }},
    {"node of another user", true, true,
     [](Plot& p) {
       const std::string node = p.NewPty();
       EXPECT_EQ(::chown(node.c_str(), kOtherUser, kOtherUser), 0);
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, node);
       return std::vector<std::string>{node};
     }},
    {"folder writable by others", false, false,
     [](Plot& p) {
       const std::string node = p.NewPty();
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, node);
       EXPECT_EQ(::chmod(p.dir.c_str(), 0777), 0);
       return std::vector<std::string>{node};
     }},
    {"folder of another user", true, false,
     [](Plot& p) {
       const std::string node = p.NewPty();
       Plot::WriteEntry(p.dir / "a.device", kPlantedId, node);
       EXPECT_EQ(::chown(p.dir.c_str(), kOtherUser, kOtherUser), 0);
       return std::vector<std::string>{node};
     }},
};

TEST(UntrustedEntriesTest, AreNeitherListedNorOpened) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;

    TempDir tmp;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    Plot plot{tmp / "sim", tmp / "private", &ptys};
    fs::create_directories(plot.root);
    const std::string goodNode = plot.NewPty();
    ASSERT_FALSE(RegisterDeviceEntry(plot.dir, "z", {kGoodId, goodNode}).empty());
    const std::vector<std::string> untouchable = c.plant(plot);

    OpenWatch watch;
    ASSERT_TRUE(watch.Watch(goodNode));
    for (const std::string& file : untouchable) ASSERT_TRUE(watch.Watch(file)) << file;

    LinkRig<LinuxBridges> rig(LinuxBridgeRoots{tmp / "no-sys", tmp / "dev", plot.dir});
    const std::vector<std::u16string> expected =
        c.goodListed ? std::vector<std::u16string>{FromUtf8(kGoodId)} : std::vector<std::u16string>{};
    std::vector<std::u16string> listed;
    for (const Bridge& bridge : rig.bridges.Present().bridges) listed.push_back(bridge.instanceId);
    EXPECT_EQ(listed, expected);

    rig.uart.Connect();
    EXPECT_EQ(rig.uart.portOpen, c.goodListed ? 1 : 0);
    rig.uart.Close();

    const std::set<std::string> opened = watch.Opened();
    for (const std::string& file : untouchable) EXPECT_EQ(opened.count(file), 0u) << file;
    // The watch itself works: the trusted bridge was opened whenever it was listed.
    EXPECT_EQ(opened.count(goodNode), c.goodListed ? 1u : 0u);
    EXPECT_TRUE(rig.messages.shown.empty());
  }
}

}  // namespace
}  // namespace korvane::testing
