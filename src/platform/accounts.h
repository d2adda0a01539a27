// Who the process is, the host's user accounts, and the switch to one.
#ifndef FRESHET_PLATFORM_ACCOUNTS_H_
#define FRESHET_PLATFORM_ACCOUNTS_H_

#include <cstdint>
#include <string>

#include "common/host_error.h"

namespace freshet {

// root's user id.
constexpr uint32_t kRootUser = 0;

// The process's rights.
struct ProcessIdentity {
  uint32_t uid = 0;  // real
  uint32_t gid = 0;
  uint32_t euid = 0;  // effective
  uint32_t egid = 0;
  // Started with more rights than the user who started it (a set-user-id or
  // set-group-id program, or file capabilities).
  bool secure = false;
  // Holds capabilities in its effective set (root does).
  bool capable = false;
};

// A user account of the host.
struct Account {
  std::string name;  // "" for a user id that no account has
  uint32_t uid = 0;
  uint32_t gid = 0;  // the account's primary group
};

class Accounts {
 public:
  virtual ~Accounts() = default;

  virtual ProcessIdentity Identity() = 0;
  // The account of that name, or of that user id (an account without a name
  // when no account has the id).
  virtual HostError FindAccount(const std::string& name, Account* account) = 0;
  virtual HostError AccountOfUser(uint32_t uid, Account* account) = 0;
  // Takes the account's user, its primary group and its supplementary groups
  // for good: once done, the process cannot get its old rights back.
  virtual HostError BecomeAccount(const Account& account) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ACCOUNTS_H_
