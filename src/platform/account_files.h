// The system's account files, read as text: the passwd file (name:password:
// uid:gid:comment:home:shell) and the group file (name:password:gid:
// member,member,...).
//
// A statically linked program cannot take its accounts from the C library's
// name service: the modules it would load are built for the shared C
// library, and loading them into a static program crashes it. Such a build
// reads the files themselves, which is what the name service reads first on
// a board's machine; a dynamically linked build asks the name service and so
// also sees accounts from a directory service.
#ifndef FRESHET_PLATFORM_ACCOUNT_FILES_H_
#define FRESHET_PLATFORM_ACCOUNT_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accounts.h"

namespace freshet {

// Where the files are on the system.
inline constexpr char kPasswdFile[] = "/etc/passwd";
inline constexpr char kGroupFile[] = "/etc/group";

// The first account of that name, or of that user id, in a passwd file's
// text. Lines that are not a whole entry (too few fields, a user or group id
// that is not a number below 2^32, an empty name) and the "+" and "-" lines
// of the old compatibility form are passed over.
std::optional<Account> FindAccountByName(std::string_view passwd_text, std::string_view name);
std::optional<Account> FindAccountByUid(std::string_view passwd_text, uint32_t uid);

// The groups of the account: its primary group first, then every group of
// the group file's text that lists the name as a member, each once.
std::vector<uint32_t> GroupsOfAccount(std::string_view group_text, const Account& account);

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ACCOUNT_FILES_H_
