#include "run/board_account.h"

#include "common/printable.h"

namespace freshet {
namespace {

Status Refused(std::string why) {
  return Status::Unreported(Problem::Said(std::move(why)));
}

constexpr uint32_t kRoot = 0;

std::string Ids(const Account& account) {
  return "user id " + std::to_string(account.uid) + ", group id " + std::to_string(account.gid);
}

std::string Named(const Account& account) {
  return account.name + " (" + Ids(account) + ")";
}

// Whether the process's rights go beyond those of the board's owner.
bool MoreRightsThan(const ProcessIdentity& id, uint32_t owner) {
  if (id.secure) return true;
  if (id.euid == kRoot) return owner != kRoot;
  return id.capable;
}

}  // namespace

AccountOutcome TakeBoardAccount(Accounts& accounts, const DosMachine& machine,
                                const std::string& user) {
  AccountOutcome out;
  const ProcessIdentity id = accounts.Identity();
  const bool root = id.euid == kRoot;
  // The board is the folder of the current drive; a drive map that cannot
  // be read leaves none (and the run ends at its report, reading nothing).
  const std::string drive = std::string(1, DriveLetter(machine.current_drive())) + ":";
  const std::string folder =
      machine.drive_map_problem().empty() ? machine.RealDriveFolder(machine.current_drive()) : "";
  const std::optional<std::string> drives = machine.DriveMapVariable();
  if (root && (!drives || drives->empty())) {
    out.warnings.push_back(
        "running as root with FRESHET_DRIVES unset: drive C: is the host's root folder /, so the "
        "run keeps root's rights; set FRESHET_DRIVES to the board's folders");
  }
  // Its owner, as the walk to it found the folder.
  HostFileInfo info;
  bool owner_known = false;
  if (!folder.empty()) {
    const HostError err = machine.DriveProblem(machine.current_drive());
    owner_known = err.ok();
    if (owner_known) info = machine.DrivePlace(machine.current_drive()).info();
    if (!err.ok() && root && user.empty()) {
      out.refusal = Refused("cannot find the board's folder, drive " + drive + " " + folder + ": " +
                            err.Reason() + "; a run as root takes the account that owns it");
      return out;
    }
  }
  const uint32_t owner = owner_known ? info.owner : id.euid;

  Account target;
  if (!user.empty()) {
    HostError err = accounts.FindAccount(user, &target);
    if (!err.ok()) {
      out.refusal =
          Refused("--user " + Echo(user) + ": " +
                  (err == HostError::NoSuchFile() ? std::string("no such account") : err.Reason()));
      return out;
    }
    if (target.uid == id.euid && target.gid == id.egid && !id.secure) {
      out.more_rights_than_owner = MoreRightsThan(id, owner);
      return out;
    }
    if (!root) {
      out.refusal = Refused("--user " + Echo(user) + ": only root can run as another account");
      return out;
    }
  } else {
    if (!root || !owner_known || owner == kRoot) {
      out.more_rights_than_owner = MoreRightsThan(id, owner);
      return out;
    }
    if (!accounts.AccountOfUser(owner, &target).ok()) {
      // Without an account there are no groups to take for certain: the
      // sysop names the account.
      out.refusal =
          Refused("the board's folder, drive " + drive + " " + folder + ", belongs to user id " +
                  std::to_string(owner) + ", which no account has; give --user NAME");
      return out;
    }
  }
  HostError err = accounts.BecomeAccount(target);
  if (!err.ok()) {
    out.refusal =
        Refused("cannot take the account " + Named(target) +
                (user.empty() ? " that owns the board's folder, drive " + drive + " " + folder
                              : std::string(" named by --user")) +
                ": " + err.Reason());
    return out;
  }
  out.switched_to = target.name.empty() ? "user id " + std::to_string(target.uid) : target.name;
  out.note = "running as " + Named(target) +
             (user.empty() ? ", the owner of the board's folder, drive " + drive + " " + folder
                           : std::string(", as --user names"));
  out.more_rights_than_owner = MoreRightsThan(accounts.Identity(), owner);
  return out;
}

}  // namespace freshet
