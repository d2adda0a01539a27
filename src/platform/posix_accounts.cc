#include "platform/posix_accounts.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/account_files.h"
#include "platform/posix_file_info.h"

namespace freshet {
namespace {

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

// A program without a dynamic loader (AT_BASE 0) is linked statically.
bool LinkedStatically() {
  return getauxval(AT_BASE) == 0;
}

struct AccountFiles {
  std::string passwd;
  std::string group;
  bool used() const { return !passwd.empty(); }
};

AccountFiles& TheAccountFiles() {
  static AccountFiles files =
      LinkedStatically() ? AccountFiles{kPasswdFile, kGroupFile} : AccountFiles{};
  return files;
}

// The whole text of a small system file.
HostError ReadSystemFile(const std::string& path, std::string* text) {
  constexpr size_t kLargest = 64 << 20;
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastError();
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      HostError err = LastError();
      close(fd);
      return err;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kLargest) {
      close(fd);
      return Errno(EFBIG);
    }
  }
  close(fd);
  return HostError();
}

}  // namespace

void UseAccountFiles(std::string passwd_file, std::string group_file) {
  TheAccountFiles() = AccountFiles{std::move(passwd_file), std::move(group_file)};
}

ProcessIdentity PosixAccounts::Identity() {
  ProcessIdentity id;
  id.uid = getuid();
  id.gid = getgid();
  id.euid = geteuid();
  id.egid = getegid();
  id.secure = getauxval(AT_SECURE) != 0;
  struct __user_cap_header_struct header;
  std::memset(&header, 0, sizeof(header));
  header.version = _LINUX_CAPABILITY_VERSION_3;
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  std::memset(data, 0, sizeof(data));
  if (syscall(SYS_capget, &header, data) == 0) {
    for (const auto& word : data) id.capable = id.capable || word.effective != 0;
  } else {
    id.capable = id.euid == 0;
  }
  return id;
}

namespace {

// A passwd lookup's buffer: as large as the system suggests, larger when
// that does not do.
template <typename Lookup>
HostError LookUpAccount(Lookup lookup, Account* account) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    int err = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0) return Errno(err);
    if (found == nullptr) return Errno(ENOENT);
    account->name = found->pw_name;
    account->uid = found->pw_uid;
    account->gid = found->pw_gid;
    return HostError();
  }
}

// The same in the passwd file that TheAccountFiles names.
template <typename Find>
HostError LookUpInPasswdFile(Find find, Account* account) {
  std::string passwd;
  HostError err = ReadSystemFile(TheAccountFiles().passwd, &passwd);
  if (!err.ok()) return err;
  std::optional<Account> found = find(passwd);
  if (!found) return Errno(ENOENT);
  *account = *found;
  return HostError();
}

}  // namespace

HostError PosixAccounts::FindAccount(const std::string& name, Account* account) {
  if (TheAccountFiles().used()) {
    return LookUpInPasswdFile(
        [&](std::string_view passwd) { return FindAccountByName(passwd, name); }, account);
  }
  return LookUpAccount(
      [&](struct passwd* entry, char* buffer, size_t size, struct passwd** found) {
        return getpwnam_r(name.c_str(), entry, buffer, size, found);
      },
      account);
}

HostError PosixAccounts::AccountOfUser(uint32_t uid, Account* account) {
  if (TheAccountFiles().used()) {
    return LookUpInPasswdFile(
        [&](std::string_view passwd) { return FindAccountByUid(passwd, uid); }, account);
  }
  return LookUpAccount(
      [&](struct passwd* entry, char* buffer, size_t size, struct passwd** found) {
        return getpwuid_r(uid, entry, buffer, size, found);
      },
      account);
}

namespace {

// The supplementary groups an account has: from the group file that
// TheAccountFiles names, or from the name service.
HostError GroupsOf(const Account& account, std::vector<gid_t>* groups) {
  groups->clear();
  if (account.name.empty()) {
    // No account of that name: its own group alone.
    groups->push_back(account.gid);
    return HostError();
  }
  if (TheAccountFiles().used()) {
    std::string group;
    HostError err = ReadSystemFile(TheAccountFiles().group, &group);
    if (!err.ok()) return err;
    for (uint32_t id : GroupsOfAccount(group, account)) groups->push_back(id);
    return HostError();
  }
  int count = 64;
  for (;;) {
    groups->assign(static_cast<size_t>(count), 0);
    int room = count;
    if (getgrouplist(account.name.c_str(), account.gid, groups->data(), &count) >= 0) {
      groups->resize(static_cast<size_t>(count));
      return HostError();
    }
    // Too small: count is now the number needed.
    if (count <= room) count = room * 2;
    if (count > (1 << 16)) return Errno(E2BIG);
  }
}

// Whether the process's supplementary groups are these, in any order.
bool HasGroupsExactly(std::vector<gid_t> wanted) {
  const int count = getgroups(0, nullptr);
  if (count < 0) return false;
  std::vector<gid_t> now(static_cast<size_t>(count));
  if (count > 0 && getgroups(count, now.data()) != count) return false;
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return now == wanted;
}

}  // namespace

HostError PosixAccounts::BecomeAccount(const Account& account) {
  // The groups first, while the process still may set them; then the group,
  // then the user, each real, effective and saved, so that none of the old
  // rights is left to take back. Each is read back afterwards: a switch
  // that did not take whole is a failure.
  std::vector<gid_t> groups;
  HostError err = GroupsOf(account, &groups);
  if (!err.ok()) return err;
  if (setgroups(groups.size(), groups.data()) != 0) return LastError();
  if (setresgid(account.gid, account.gid, account.gid) != 0) return LastError();
  if (setresuid(account.uid, account.uid, account.uid) != 0) return LastError();
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) {
    return LastError();
  }
  if (ruid != account.uid || euid != account.uid || suid != account.uid || rgid != account.gid ||
      egid != account.gid || sgid != account.gid) {
    return Errno(EPERM);
  }
  if (!HasGroupsExactly(groups)) return Errno(EPERM);
  // For good: a process that gave up root cannot take it back.
  if (account.uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return Errno(EPERM);
  return HostError();
}

}  // namespace freshet
