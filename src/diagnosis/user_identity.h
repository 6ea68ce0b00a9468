// Who is asking: the user and groups whose rights decide whether a port opens, and the
// group file that names the groups.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct UserIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups of this session
  std::string name;           // the login name, for the commands doctor suggests

  // The effective user and groups of this process.
  static UserIdentity Current();
  bool InGroup(gid_t group) const;
};

struct GroupEntry {
  std::string name;
  gid_t gid = 0;
  std::vector<std::string> members;
};

// The entries of a group file (/etc/group format); nothing when it cannot be read.
std::vector<GroupEntry> ReadGroupFile(const std::filesystem::path& file);
std::optional<GroupEntry> FindGroup(const std::vector<GroupEntry>& groups, gid_t gid);

// The login name of `uid` in a passwd file, or the number when it has none.
std::string UserNameOf(const std::filesystem::path& passwdFile, uid_t uid);

}  // namespace korvane
