#include "diagnosis/port_findings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "diagnosis/node_access.h"
#include "diagnosis/proc_scan.h"
#include "diagnosis/udev_rules.h"
#include "util/cat.h"

namespace korvane {
namespace {

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

std::string GroupName(const std::vector<GroupEntry>& groups, gid_t gid) {
  const auto group = FindGroup(groups, gid);
  return group ? group->name : std::to_string(gid);
}

std::string UserName(const UserIdentity& user) { return user.name.empty() ? "$USER" : user.name; }

std::string HowAllowed(const NodeAccess& access, const std::string& groupName) {
  switch (access.route) {
    case AccessRoute::Root:
      return "as root";
    case AccessRoute::Owner:
      return "as its owner";
    case AccessRoute::AclUser:
      return "an access list entry lets you in";
    case AccessRoute::Group:
      return "through group " + groupName;
    case AccessRoute::AclGroup:
      return "an access list entry for one of your groups lets you in";
    case AccessRoute::Others:
      return "anyone may";
    case AccessRoute::None:
      break;
  }
  return {};
}

// Joining the node's group helps only when the group may read and write it, and is not
// root's own.
bool GroupWouldHelp(const NodeAccess& access, const std::string& groupName) {
  return ((access.mode >> 3) & 6) == 6 && groupName != "root";
}

std::string AccessFix(const MachineView& view, const NodeAccess& access,
                      const std::vector<GroupEntry>& groups, const std::string& groupName) {
  const auto group = FindGroup(groups, access.group);
  const std::string name = UserName(view.user);
  if (group && !view.user.name.empty()) {
    for (const std::string& member : group->members) {
      if (member == view.user.name) {
        return "You were added to group " + groupName +
               " after this session began: log out and back in (or start a shell in it: newgrp " +
               groupName + ")";
      }
    }
  }
  std::string fix = FindRulesFile(view.root, kProjectRulesName)
                        ? "The project's udev rule is installed; it gives the port to the user at "
                          "this computer's own screen: replug the charger while logged in there"
                        : Cat("Install the project's udev rule, then replug the charger: ",
                              kInstallUdevRuleCommand);
  if (GroupWouldHelp(access, groupName)) {
    fix += "; or join group " + groupName + ": sudo usermod -aG " + groupName + " " + name +
           ", then log out and back in";
  }
  return fix;
}

std::string HolderList(const std::vector<ProcessInfo>& holders) {
  std::string list;
  for (const ProcessInfo& p : holders) {
    if (!list.empty()) list += ", ";
    list += Cat("pid ", std::to_string(p.pid), " (", p.command, ")");
  }
  return list;
}

}  // namespace

Finding AccessFinding(const MachineView& view, const std::string& node) {
  const NodeAccess access = CheckNodeAccess(view.Under(node), view.user);
  if (!access.exists) {
    return {"access", Verdict::Problem, node + " does not exist", "Replug the charger's USB cable"};
  }
  const auto groups = ReadGroupFile(view.Under("/etc/group"));
  const std::string groupName = GroupName(groups, access.group);
  if (access.Allowed()) {
    return {"access", Verdict::Ok,
            Cat("you can open ", node, " (", HowAllowed(access, groupName), ")"), ""};
  }
  std::string text = Cat("you (", UserName(view.user), ") cannot open ", node, ": it belongs to ",
                         UserNameOf(view.Under("/etc/passwd"), access.owner), ":", groupName,
                         " with mode ", Octal(access.mode));
  // Only a group that would let the user in is named as the one missing; a node its
  // group may not open (mode 0600) is for its owner alone.
  if (((access.mode >> 3) & 6) != 6) {
    text += ", which lets only its owner open it";
  } else if (!view.user.InGroup(access.group) && GroupWouldHelp(access, groupName)) {
    text += ", and you are not in group " + groupName;
  }
  if (access.hasAcl) text += "; no access list entry lets you in";
  return {"access", Verdict::Problem, text, AccessFix(view, access, groups, groupName)};
}

Finding HolderFinding(const MachineView& view, const std::string& node) {
  const NodeHolders scan = HoldersOf(view.Under("/proc"), node);
  if (scan.holders.empty()) {
    std::string text = Cat("no other program has ", node, " open");
    if (scan.unreadable > 0) {
      text += Cat(" (of the programs this user may look at; ", std::to_string(scan.unreadable),
                  " others were not checked)");
    }
    return {"holder", Verdict::Ok, text, ""};
  }
  // The holders are named; how to stop a program is the user's own choice, so no command
  // to end processes by number is ever given.
  bool someoneElses = false;
  for (const ProcessInfo& p : scan.holders) someoneElses = someoneElses || p.uid != view.user.uid;
  return {"holder", Verdict::Problem,
          Cat(node, " is held by another program: ", HolderList(scan.holders)),
          someoneElses && view.user.uid != 0
              ? "Close that program, then try again (it runs as another user: ask them or an "
                "administrator to close it)"
              : "Close that program, then try again"};
}

std::optional<Finding> ExplainPortRefusal(const MachineView& view, const std::string& node) {
  // A node that has gone is an unplugged bridge, which the window shows with its lamps.
  std::error_code ec;
  if (!std::filesystem::exists(view.Under(node), ec)) return std::nullopt;
  Finding access = AccessFinding(view, node);
  if (access.verdict == Verdict::Problem) return access;
  Finding holder = HolderFinding(view, node);
  if (holder.verdict == Verdict::Problem) return holder;
  return std::nullopt;
}

}  // namespace korvane
