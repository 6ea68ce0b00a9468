#include "diagnosis/user_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string_view>

namespace korvane {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

UserIdentity UserIdentity::Current() {
  UserIdentity user;
  user.uid = ::geteuid();
  user.gid = ::getegid();
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    user.groups.resize(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, user.groups.data());
    user.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  // getpwuid_r with a buffer of its own: the name is only for the suggested commands.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    user.name = found->pw_name;
  }
  return user;
}

bool UserIdentity::InGroup(gid_t group) const {
  return group == gid || std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::vector<GroupEntry> ReadGroupFile(const std::filesystem::path& file) {
  std::vector<GroupEntry> groups;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = Split(line, ':');
    if (fields.size() < 4 || fields[0].empty()) continue;
    GroupEntry entry;
    entry.name = fields[0];
    const std::string& id = fields[2];
    if (std::from_chars(id.data(), id.data() + id.size(), entry.gid).ec != std::errc{}) continue;
    if (!fields[3].empty()) entry.members = Split(fields[3], ',');
    groups.push_back(std::move(entry));
  }
  return groups;
}

std::optional<GroupEntry> FindGroup(const std::vector<GroupEntry>& groups, gid_t gid) {
  for (const GroupEntry& g : groups) {
    if (g.gid == gid) return g;
  }
  return std::nullopt;
}

std::string UserNameOf(const std::filesystem::path& passwdFile, uid_t uid) {
  std::ifstream in(passwdFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = Split(line, ':');
    if (fields.size() < 3 || fields[0].empty()) continue;
    uid_t id = 0;
    const std::string& text = fields[2];
    if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc{} &&
        id == uid) {
      return fields[0];
    }
  }
  return uid == 0 ? "root" : std::to_string(uid);
}

}  // namespace korvane
