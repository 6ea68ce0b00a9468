// Whether a user may open a device node for reading and writing, worked out from its
// owner, group, mode and access control list the way the kernel decides, so that the
// answer can be given for any user and for nodes in a test's fixture.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/user_identity.h"

namespace korvane {

enum class AccessRoute { None, Root, Owner, AclUser, Group, AclGroup, Others };

struct NodeAccess {
  bool exists = false;
  AccessRoute route = AccessRoute::None;  // None: the user may not open it
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // permission bits
  bool hasAcl = false;
  bool Allowed() const { return route != AccessRoute::None; }
};

// An entry of a POSIX access control list as the kernel stores it in the extended
// attribute system.posix_acl_access.
struct AclEntry {
  std::uint16_t tag = 0;   // ACL_USER_OBJ 0x01, ACL_USER 0x02, ACL_GROUP_OBJ 0x04,
                           // ACL_GROUP 0x08, ACL_MASK 0x10, ACL_OTHER 0x20
  std::uint16_t perm = 0;  // 4 read, 2 write, 1 execute
  std::uint32_t id = 0;    // the user or group of ACL_USER and ACL_GROUP
};
std::optional<std::vector<AclEntry>> ParseAcl(const std::string& attribute);

NodeAccess CheckNodeAccess(const std::filesystem::path& node, const UserIdentity& user);

}  // namespace korvane
