// Who a run runs as.
//
// A run started by root never keeps root's rights by accident, and never
// chooses its account from a folder that someone else could swap:
//
//  - --user NAME takes that account's user, group and supplementary groups
//    at once, before any drive folder is looked at (--user root too: root
//    with root's own groups, for a board that root alone writes);
//  - without it, the run takes the one account other than root that owns
//    every mapped drive folder, and only when the way from the root folder
//    to each of them (as FRESHET_DRIVES writes it, every link followed) is
//    safe (platform/walk_rules.h): no one but root and that account could
//    have changed it. Otherwise, and when the drives' folders belong to
//    root or to several accounts, the run does not start.
//
// Either way the switch is made for good before any board file is opened,
// so a board's owner can never make a root run read or write what the owner
// could not. A run that stays root (--user root), and any run that has more
// rights than the board's owner (a set-id program, capabilities), reads no
// board file through a link out of the mapped drives; one that stays root
// follows no link that another account made.
#ifndef FRESHET_RUN_BOARD_ACCOUNT_H_
#define FRESHET_RUN_BOARD_ACCOUNT_H_

#include <string>
#include <vector>

#include "common/status.h"
#include "platform/accounts.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace freshet {

struct AccountOutcome {
  // Ok, or why the run must not start (a failure without a report: the run
  // has no screen).
  Status refusal = Status::Ok();
  std::vector<std::string> warnings;
  // What --verbose says of the account taken; "" when none was.
  std::string note;
  // The name of the account the run switched to; "" when it switched to
  // none (root that stays root switched to none).
  std::string switched_to;
  // The run keeps root's rights: it follows no link of another account's.
  bool stays_root = false;
  // The run has more rights than the board's owner: it reads nothing
  // through a link out of the mapped drives.
  bool more_rights_than_owner = false;
};

// Takes the account that the run must run as (user: --user's NAME, or "").
// The drives' folders are looked at only for a run by root without --user,
// with a walk of their own that is closed again before this returns.
AccountOutcome TakeRunAccount(Accounts& accounts, FileSystem& files, Environment& environment,
                              const std::string& user);

}  // namespace freshet

#endif  // FRESHET_RUN_BOARD_ACCOUNT_H_
