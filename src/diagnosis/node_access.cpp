#include "diagnosis/node_access.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace korvane {
namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08,
                        kMask = 0x10, kOther = 0x20;
constexpr unsigned kReadWrite = 6;
constexpr std::size_t kLargestAcl = 64 * 1024;

bool ReadWrite(unsigned perm) { return (perm & kReadWrite) == kReadWrite; }

std::uint32_t Little(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::optional<std::string> ReadAclAttribute(const std::filesystem::path& node) {
  std::string value(kLargestAcl, '\0');
  const ssize_t n = ::getxattr(node.c_str(), "system.posix_acl_access", value.data(), value.size());
  if (n < 0) return std::nullopt;  // none (ENODATA), or a file system without them
  value.resize(static_cast<std::size_t>(n));
  return value;
}

// The kernel's order: owner, named user, owning and named groups, others. An entry that
// matches decides, except that among the groups any one that grants is enough.
AccessRoute AclRoute(const std::vector<AclEntry>& acl, const struct stat& st,
                     const UserIdentity& user) {
  unsigned mask = 7;
  for (const AclEntry& e : acl)
    if (e.tag == kMask) mask = e.perm;
  for (const AclEntry& e : acl)
    if (e.tag == kUserObj && st.st_uid == user.uid)
      return ReadWrite(e.perm) ? AccessRoute::Owner : AccessRoute::None;
  for (const AclEntry& e : acl)
    if (e.tag == kUser && e.id == user.uid)
      return ReadWrite(e.perm & mask) ? AccessRoute::AclUser : AccessRoute::None;
  bool groupMatched = false;
  for (const AclEntry& e : acl) {
    const bool matches = (e.tag == kGroupObj && user.InGroup(st.st_gid)) ||
                         (e.tag == kGroup && user.InGroup(static_cast<gid_t>(e.id)));
    if (!matches) continue;
    groupMatched = true;
    if (ReadWrite(e.perm & mask))
      return e.tag == kGroupObj ? AccessRoute::Group : AccessRoute::AclGroup;
  }
  if (groupMatched) return AccessRoute::None;
  for (const AclEntry& e : acl)
    if (e.tag == kOther) return ReadWrite(e.perm) ? AccessRoute::Others : AccessRoute::None;
  return AccessRoute::None;
}

AccessRoute ModeRoute(const struct stat& st, const UserIdentity& user) {
  if (st.st_uid == user.uid)
    return ReadWrite((st.st_mode >> 6) & 7) ? AccessRoute::Owner : AccessRoute::None;
  if (user.InGroup(st.st_gid))
    return ReadWrite((st.st_mode >> 3) & 7) ? AccessRoute::Group : AccessRoute::None;
  return ReadWrite(st.st_mode & 7) ? AccessRoute::Others : AccessRoute::None;
}

}  // namespace

std::optional<std::vector<AclEntry>> ParseAcl(const std::string& attribute) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(attribute.data());
  if (attribute.size() < 4 || (attribute.size() - 4) % 8 != 0 || Little(bytes, 4) != kAclVersion) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at < attribute.size(); at += 8) {
    entries.push_back({static_cast<std::uint16_t>(Little(bytes + at, 2)),
                       static_cast<std::uint16_t>(Little(bytes + at + 2, 2)),
                       Little(bytes + at + 4, 4)});
  }
  return entries;
}

NodeAccess CheckNodeAccess(const std::filesystem::path& node, const UserIdentity& user) {
  NodeAccess access;
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0) return access;
  access.exists = true;
  access.owner = st.st_uid;
  access.group = st.st_gid;
  access.mode = st.st_mode & 07777;
  // Root passes every permission check on a device node.
  if (user.uid == 0) {
    access.route = AccessRoute::Root;
    return access;
  }
  std::optional<std::vector<AclEntry>> acl;
  if (const auto attribute = ReadAclAttribute(node)) acl = ParseAcl(*attribute);
  access.hasAcl = acl.has_value();
  access.route = acl ? AclRoute(*acl, st, user) : ModeRoute(st, user);
  return access;
}

}  // namespace korvane
