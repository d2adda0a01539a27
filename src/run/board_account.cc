#include "run/board_account.h"

#include <optional>
#include <set>

#include "common/printable.h"
#include "dos/dos_machine.h"
#include "platform/walk_rules.h"

namespace freshet {
namespace {

// The end of every line that refuses a root run its board's account.
const char kGiveUser[] = "; give --user NAME";
const char kRootAloneWrites[] = " (--user root for a board that root alone writes)";

std::string Ids(const Account& account) {
  return "user id " + std::to_string(account.uid) + ", group id " + std::to_string(account.gid);
}

std::string Named(const Account& account) {
  return account.name + " (" + Ids(account) + ")";
}

// Whose an owner is, for a line: "root", "bbs (user id 1001)", or
// "user id 1234" when no account has it.
std::string OwnerText(Accounts& accounts, uint32_t uid) {
  if (uid == kRootUser) return "root";
  Account account;
  if (accounts.AccountOfUser(uid, &account).ok() && !account.name.empty()) {
    return account.name + " (user id " + std::to_string(uid) + ")";
  }
  return "user id " + std::to_string(uid);
}

std::string DriveName(int drive) {
  return std::string(1, DriveLetter(drive)) + ":";
}

AccountOutcome Refused(std::string why) {
  AccountOutcome out;
  out.refusal = Status::Unreported(Problem::Said(std::move(why)));
  return out;
}

AccountOutcome NoAccountToChoose(std::string why) {
  return Refused("cannot choose the account to run as: " + std::move(why));
}

// What is unsafe about the way to a drive's folder, as a line says it.
std::string WayFaultText(Accounts& accounts, const std::vector<WalkStep>& way,
                         const WayFault& fault) {
  const WalkStep& step = way[fault.step];
  if (fault.kind == WayFault::Kind::kWritable) {
    std::string who;
    if (fault.writable_bits & 020)
      who = "its group (group id " + std::to_string(step.info.group) + ")";
    if (fault.writable_bits & 002) who += std::string(who.empty() ? "" : " and by ") + "others";
    return "the folder " + step.path + " may be written by " + who +
           " and is not sticky, so another account could swap what lies beneath it";
  }
  const WalkStep& next = way[fault.step + 1];
  const std::string owner = OwnerText(accounts, step.info.owner);
  const bool link = step.kind == WalkStep::Kind::kLink;
  return std::string(link ? "the link " : "the folder ") + step.path + " belongs to " + owner +
         " and leads on to " + next.path + ", which belongs to " +
         OwnerText(accounts, next.info.owner) + ", so " + owner +
         (link ? " could point it anywhere" : " could swap it");
}

// Whether the process has more rights than an ordinary account.
bool MoreRightsThanAnAccount(const ProcessIdentity& id) {
  return id.euid == kRootUser || id.secure || id.capable;
}

AccountOutcome TakeNamedAccount(Accounts& accounts, const ProcessIdentity& id,
                                const std::string& user, bool drives_unset) {
  AccountOutcome out;
  Account target;
  HostError err = accounts.FindAccount(user, &target);
  if (!err.ok()) {
    return Refused(
        "--user " + Echo(user) + ": " +
        (err == HostError::NoSuchFile() ? std::string("no such account") : err.Reason()));
  }
  if (id.euid != kRootUser) {
    if (target.uid == id.euid && target.gid == id.egid && !id.secure) {
      out.more_rights_than_owner = id.capable;
      return out;
    }
    return Refused("--user " + Echo(user) + ": only root can run as another account");
  }
  // root takes the account whole, root's own too: its groups are then
  // root's, not whatever the process started with.
  err = accounts.BecomeAccount(target);
  if (!err.ok()) {
    return Refused("cannot take the account " + Named(target) +
                   " named by --user: " + err.Reason());
  }
  out.stays_root = target.uid == kRootUser;
  if (!out.stays_root) out.switched_to = target.name;
  // Said when the run is another user than the one who started it.
  if (!out.stays_root) out.note = "running as " + Named(target) + ", as --user names";
  out.more_rights_than_owner = out.stays_root || MoreRightsThanAnAccount(accounts.Identity());
  if (out.stays_root && drives_unset) {
    out.warnings.push_back(
        "running as root with FRESHET_DRIVES unset: drive C: is the host's root folder /, so the "
        "run keeps root's rights over the whole host; set FRESHET_DRIVES to the board's folders");
  }
  return out;
}

// A run by root without --user: the account that owns every drive's folder,
// from ways that only root and that account could have changed.
AccountOutcome TakeBoardOwnersAccount(Accounts& accounts, FileSystem& files,
                                      Environment& environment, bool drives_unset) {
  if (drives_unset) {
    return NoAccountToChoose(
        "FRESHET_DRIVES is not set, so drive C: is the host's root folder /, which belongs to "
        "root; set FRESHET_DRIVES to the board's folders, or give --user NAME" +
        std::string(kRootAloneWrites));
  }
  // The drives' folders walked to as root, only to be looked at: the run's
  // own machine walks to them again as the account it takes.
  const DosMachine drives(files, environment);
  if (!drives.drive_map_problem().empty()) {
    // The run ends at once in its report on the drive map, reading nothing;
    // it keeps root's rights for that, and follows no link.
    AccountOutcome out;
    out.stays_root = true;
    out.more_rights_than_owner = true;
    return out;
  }
  std::set<uint32_t> owners;
  std::string owned;  // "C: /srv/bbs/c to bbs (user id 1001), D: ..."
  std::string folders;
  int drive_count = 0;
  for (int d = 1; d <= 26; ++d) {
    const std::string folder = drives.MappedDriveFolder(d);
    if (folder.empty()) continue;
    const std::string drive = DriveName(d);
    const HostError missing = drives.DriveProblem(d);
    if (!missing.ok()) {
      return NoAccountToChoose("drive " + drive + "'s folder " + folder +
                               " cannot be looked at: " + missing.Reason() + kGiveUser);
    }
    const std::vector<WalkStep>& way = drives.DriveWay(d);
    const WayFault fault = FindWayFault(way);
    if (!fault.ok()) {
      return NoAccountToChoose("the way to drive " + drive + "'s folder " + folder +
                               " is not safe: " + WayFaultText(accounts, way, fault) + kGiveUser);
    }
    const uint32_t owner = drives.DrivePlace(d).info().owner;
    if (owner == kRootUser) {
      return NoAccountToChoose("drive " + drive + "'s folder " + folder + " belongs to root" +
                               kGiveUser + kRootAloneWrites);
    }
    owners.insert(owner);
    owned += std::string(owned.empty() ? "" : ", ") + drive + " " + folder + " to " +
             OwnerText(accounts, owner);
    folders += std::string(folders.empty() ? "" : ", ") + drive + " " + folder;
    ++drive_count;
  }
  if (owners.size() > 1) {
    return NoAccountToChoose("the drives' folders belong to several accounts: " + owned +
                             kGiveUser);
  }
  const uint32_t owner = *owners.begin();
  const int current = drives.current_drive();
  const std::string board =
      drive_count == 1 ? "the board's folder, drive " + folders : "the drives' folders, " + folders;
  Account target;
  if (!accounts.AccountOfUser(owner, &target).ok()) {
    // Without an account there are no groups to take for certain: the
    // sysop names the account.
    return NoAccountToChoose("drive " + DriveName(current) + "'s folder " +
                             drives.MappedDriveFolder(current) + " belongs to user id " +
                             std::to_string(owner) + ", which no account has" + kGiveUser);
  }
  HostError err = accounts.BecomeAccount(target);
  if (!err.ok()) {
    return Refused("cannot take the account " + Named(target) + " that owns " + board + ": " +
                   err.Reason());
  }
  AccountOutcome out;
  out.switched_to = target.name;
  out.note = "running as " + Named(target) + ", the owner of " + board;
  out.more_rights_than_owner = MoreRightsThanAnAccount(accounts.Identity());
  return out;
}

}  // namespace

AccountOutcome TakeRunAccount(Accounts& accounts, FileSystem& files, Environment& environment,
                              const std::string& user) {
  const ProcessIdentity id = accounts.Identity();
  const std::optional<std::string> map = environment.GetEnv("FRESHET_DRIVES");
  const bool drives_unset = !map || map->empty();
  if (!user.empty()) return TakeNamedAccount(accounts, id, user, drives_unset);
  if (id.euid == kRootUser)
    return TakeBoardOwnersAccount(accounts, files, environment, drives_unset);
  AccountOutcome out;
  out.more_rights_than_owner = id.secure || id.capable;
  return out;
}

}  // namespace freshet
