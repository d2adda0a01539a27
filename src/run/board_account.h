// Who a run runs as.
//
// A run started by root against a board that another account owns (the
// owner of the folder of the drive that holds the working directory) takes
// that account's user, group and supplementary groups for good before any
// board file is opened, so that a board's owner can never make a root run
// read or write what the owner could not. --user NAME names the account
// instead. A board that root owns runs as root.
//
// A run that keeps more rights than the board's owner all the same (root
// told --user root, a set-id program, capabilities) reads no board file
// through a link out of its drive.
#ifndef FRESHET_RUN_BOARD_ACCOUNT_H_
#define FRESHET_RUN_BOARD_ACCOUNT_H_

#include <string>
#include <vector>

#include "common/status.h"
#include "dos/dos_machine.h"
#include "platform/accounts.h"

namespace freshet {

struct AccountOutcome {
  // Ok, or why the run must not start (a failure without a report: the run
  // has no screen).
  Status refusal = Status::Ok();
  std::vector<std::string> warnings;
  // What --verbose says of the account taken; "" when none was.
  std::string note;
  // The name of the account the run switched to; "" when it switched to
  // none.
  std::string switched_to;
  // The run has more rights than the board's owner.
  bool more_rights_than_owner = false;
};

// Takes the board's account when the run must (user: --user's NAME, or "").
AccountOutcome TakeBoardAccount(Accounts& accounts, const DosMachine& machine,
                                const std::string& user);

}  // namespace freshet

#endif  // FRESHET_RUN_BOARD_ACCOUNT_H_
