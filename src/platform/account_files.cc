/*
 * Works on the text of the passwd and group files, which the caller passes in whole; nothing here
 * opens a file. ForEachLine hands over one line at a time, Fields cuts it at the colons and IdOf
 * checks the numbers. The two passwd searches share FindAccount and differ only in their test of
 * an account, while GroupsOfAccount reads the group text to its end. The pieces are views into the
 * caller's text until an Account copies its name.
 */
#include "platform/account_files.h"

#include <algorithm>

#include "common/number_text.h"

namespace freshet {
namespace {

// The fields of one line, split at ':'.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t colon = line.find(':', start);
    // Without a further colon the length is npos, which substr takes as the rest of the line.
    // Empty fields are kept: "a::b" gives "a", "" and "b".
    fields.push_back(line.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

// A user or group id: decimal digits only, below 2^32.
std::optional<uint32_t> IdOf(std::string_view text) {
  uint64_t value = 0;
  if (!ReadWholeNumber(text, &value) || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Calls take(line) for each line of the text until it returns true.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A line end that closes the text leaves nothing behind it, so no empty last line is handed
    // over.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (take(line)) return;
  }
}

// The account of one passwd line, when it is a whole entry.
std::optional<Account> AccountOfLine(std::string_view line) {
  // Tested before the split: such a line can have seven fields and good numbers, and would pass as
  // an account whose name begins with the sign.
  if (line.empty() || line[0] == '+' || line[0] == '-' || line[0] == '#') return std::nullopt;
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() < 7 || f[0].empty()) return std::nullopt;
  const std::optional<uint32_t> uid = IdOf(f[2]);
  const std::optional<uint32_t> gid = IdOf(f[3]);
  if (!uid || !gid) return std::nullopt;
  return Account{std::string(f[0]), *uid, *gid};
}

template <typename Match>
std::optional<Account> FindAccount(std::string_view passwd_text, Match match) {
  std::optional<Account> found;
  ForEachLine(passwd_text, [&](std::string_view line) {
    std::optional<Account> account = AccountOfLine(line);
    if (account && match(*account)) found = std::move(account);
    return found.has_value();
  });
  return found;
}

}  // namespace

std::optional<Account> FindAccountByName(std::string_view passwd_text, std::string_view name) {
  return FindAccount(passwd_text, [&](const Account& a) { return a.name == name; });
}

std::optional<Account> FindAccountByUid(std::string_view passwd_text, uint32_t uid) {
  return FindAccount(passwd_text, [&](const Account& a) { return a.uid == uid; });
}

std::vector<uint32_t> GroupsOfAccount(std::string_view group_text, const Account& account) {
  // The primary group is there even when no line of the group file has its number.
  std::vector<uint32_t> groups{account.gid};
  ForEachLine(group_text, [&](std::string_view line) {
    if (line.empty() || line[0] == '+' || line[0] == '-' || line[0] == '#') return false;
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 4 || f[0].empty()) return false;
    const std::optional<uint32_t> gid = IdOf(f[2]);
    if (!gid) return false;
    std::string_view members = f[3];
    bool member = false;
    while (!member && !members.empty()) {
      const size_t comma = members.find(',');
      // Whole names are compared, so "bob" is not found in "bobby".
      member = members.substr(0, comma) == account.name;
      members = comma == std::string_view::npos ? std::string_view() : members.substr(comma + 1);
    }
    if (member && std::find(groups.begin(), groups.end(), *gid) == groups.end()) {
      groups.push_back(*gid);
    }
    // Goes on after a match too, since later lines can list the same name.
    return false;
  });
  return groups;
}

}  // namespace freshet
