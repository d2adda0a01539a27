// The real host's accounts, and the switch to one.
#ifndef FRESHET_PLATFORM_POSIX_ACCOUNTS_H_
#define FRESHET_PLATFORM_POSIX_ACCOUNTS_H_

#include <string>

#include "platform/accounts.h"

namespace freshet {

// Where accounts are looked up: through the C library's name service (both
// paths ""), or in these passwd and group files. A statically linked program
// reads kPasswdFile and kGroupFile, since it cannot load the name service's
// modules (platform/account_files.h); tests set the files they wrote.
void UseAccountFiles(std::string passwd_file, std::string group_file);

class PosixAccounts : public Accounts {
 public:
  ProcessIdentity Identity() override;
  HostError FindAccount(const std::string& name, Account* account) override;
  HostError AccountOfUser(uint32_t uid, Account* account) override;
  HostError BecomeAccount(const Account& account) override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_ACCOUNTS_H_
