/*
 * Turns a unit's text into what a test runner needs to start the unit's commands under the same
 * limits. ReadServiceSettings collects the settings; ResolveSyscallFilter merges the filter
 * values, using the groups from ParseSyscallGroups, into a map from call name to action;
 * CompileSyscallFilter turns names into numbers and emits BPF; InstallSyscallFilter hands that to
 * the kernel. Beside that path, the map from ParseEnvironmentFile can feed ParseExecLine. The
 * functions share no state but constant tables. Where one returns false with a reason in *error,
 * its output may be half filled.
 */
#include "unit_sandbox.h"

#include <errno.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace freshet {
namespace {

constexpr char kBlanks[] = " \t";
// How deep groups may name other groups before the listing is taken to be
// circular.
constexpr int kMostGroupDepth = 16;

#if defined(__x86_64__)
constexpr uint32_t kNativeArchitecture = AUDIT_ARCH_X86_64;
// Calls of the x32 ABI come in with this bit set and the same architecture.
constexpr uint32_t kOtherAbiBit = 0x40000000;
#elif defined(__aarch64__)
constexpr uint32_t kNativeArchitecture = AUDIT_ARCH_AARCH64;
// Zero leaves out the second ABI check in CompileSyscallFilter; a test for "at least 0" would
// match every call.
constexpr uint32_t kOtherAbiBit = 0;
#else
// Zero marks an unknown architecture: CompileSyscallFilter then returns an empty program, which
// InstallSyscallFilter turns down with ENOSYS.
constexpr uint32_t kNativeArchitecture = 0;
constexpr uint32_t kOtherAbiBit = 0;
#endif

// An errno name missing here makes ParseAction fail, so a unit that uses another one needs an
// entry added.
const std::map<std::string, int> kErrnoNames = {
    {"EPERM", EPERM},   {"EACCES", EACCES},   {"ENOSYS", ENOSYS},
    {"EIO", EIO},       {"EROFS", EROFS},     {"EINVAL", EINVAL},
    {"ENOENT", ENOENT}, {"EUCLEAN", EUCLEAN}, {"ENOTSUP", ENOTSUP}};

std::string Trim(std::string_view text) {
  size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(kBlanks);
  return std::string(text.substr(start, end - start + 1));
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    size_t end = text.find_first_of(kBlanks, at);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

bool IsTrue(const std::string& value) {
  return value == "yes" || value == "true" || value == "on" || value == "1";
}

// SystemCallErrorNumber= or an entry's ":ERRNO": a name, a number, or
// "kill" (also the empty text).
bool ParseAction(const std::string& text, SeccompAction* action) {
  if (text.empty() || text == "kill") {
    *action = KillAction();
    return true;
  }
  auto named = kErrnoNames.find(text);
  if (named != kErrnoNames.end()) {
    *action = ErrnoAction(named->second);
    return true;
  }
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // Text with no digits leaves end at its first character, so an unlisted name is refused here, as
  // is "13x". 4095 is the largest errno the kernel can return from a call.
  if (*end != '\0' || number < 0 || number > 4095) return false;
  *action = ErrnoAction(static_cast<int>(number));
  return true;
}

// The calls a filter entry stands for: itself, or a group's calls.
bool ExpandEntry(const std::string& name, const SyscallGroups& groups, int depth,
                 std::set<std::string>* calls, std::string* error) {
  if (name.empty() || name[0] != '@') {
    calls->insert(name);
    return true;
  }
  auto group = groups.find(name);
  if (group == groups.end()) {
    *error = "unknown system call group " + name;
    return false;
  }
  // The outermost group has depth 0, so depth 16 is still opened and 17 is refused. The set
  // records calls, not groups, so without this limit a group that leads back to itself would
  // recurse until the stack ran out.
  if (depth > kMostGroupDepth) {
    *error = "the group " + name + " names itself";
    return false;
  }
  for (const std::string& member : group->second) {
    if (!ExpandEntry(member, groups, depth + 1, calls, error)) return false;
  }
  return true;
}

sock_filter Statement(uint16_t code, uint32_t k) {
  return sock_filter{code, 0, 0, k};
}

// The offsets count from the instruction after the jump: 0 goes on to the next one, 1 skips it.
sock_filter Jump(uint16_t code, uint32_t k, uint8_t if_true, uint8_t if_false) {
  return sock_filter{code, if_true, if_false, k};
}

// The words of a value that systemd splits: blanks separate them; quotes
// group, and a backslash outside single quotes takes the next character as
// it is.
std::vector<std::string> SplitQuoted(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being non-empty, so that '' yields an empty word instead of none.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      // C:\WILDCAT becomes C:WILDCAT. A backslash that ends the text has no next character and is
      // kept by the branches below.
      word += text[++i];
      in_word = true;
    } else if (quote == '"') {
      if (c == '"') {
        // in_word stays true, so text after the closing quote joins the same word: a"b c"d gives
        // the one word ab cd.
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "${NAME}" replaced within a word, "$$" by "$".
std::string ReplaceVariables(const std::string& word,
                             const std::map<std::string, std::string>& env) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '$' && i + 1 < word.size() && word[i + 1] == '$') {
      out += '$';
      // Stepping over the second $ keeps it from starting a variable: $${A} comes out as ${A}, not
      // as the value of A.
      ++i;
    } else if (word[i] == '$' && i + 1 < word.size() && word[i + 1] == '{') {
      size_t close = word.find('}', i + 2);
      if (close == std::string::npos) {
        out += word.substr(i);
        break;
      }
      auto value = env.find(word.substr(i + 2, close - i - 2));
      // An unset name leaves nothing behind. A value goes in as it is, neither split at its blanks
      // nor searched for further variables.
      if (value != env.end()) out += value->second;
      i = close;
    } else {
      out += word[i];
    }
  }
  return out;
}

}  // namespace

SeccompAction AllowAction() {
  return SECCOMP_RET_ALLOW;
}

SeccompAction ErrnoAction(int error_number) {
  // The mask holds the error to the low 16 bits, so it cannot alter the action bits above them.
  return SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error_number) & SECCOMP_RET_DATA);
}

SeccompAction KillAction() {
  return SECCOMP_RET_KILL_PROCESS;
}

// Works in two passes: the first joins continued lines, the second reads the settings. Keys not
// named below are passed over, while a [Service] line without "=" fails the whole read.
bool ReadServiceSettings(std::string_view unit_text, ServiceSettings* settings,
                         std::string* error) {
  *settings = ServiceSettings();
  // Lines, with the continuations (a backslash at the end) joined.
  std::vector<std::string> lines;
  std::string pending;
  size_t at = 0;
  while (at < unit_text.size()) {
    size_t end = unit_text.find('\n', at);
    if (end == std::string_view::npos) end = unit_text.size();
    std::string line(unit_text.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (!pending.empty() && (trimmed.starts_with("#") || trimmed.starts_with(";"))) continue;
    if (!trimmed.empty() && trimmed.back() == '\\') {
      trimmed.pop_back();
      // The added blank keeps the words of joined lines apart, so "@system-service \" followed by
      // "  fsync" reads "@system-service fsync".
      pending += Trim(trimmed) + " ";
      continue;
    }
    lines.push_back(pending + trimmed);
    pending.clear();
  }
  // The text may end in a continued line, whose setting would otherwise be lost.
  if (!pending.empty()) lines.push_back(pending);

  bool in_service = false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      in_service = line == "[Service]";
      continue;
    }
    if (!in_service) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *error = "not a setting: " + line;
      return false;
    }
    std::string key = Trim(std::string_view(line).substr(0, equals));
    std::string value = Trim(std::string_view(line).substr(equals + 1));
    if (key == "SystemCallFilter") {
      // An empty value is stored too: ResolveSyscallFilter needs it in its place to know where the
      // merge starts over.
      settings->system_call_filter.push_back(value);
    } else if (key == "SystemCallErrorNumber") {
      settings->system_call_error_number = value;
    } else if (key == "SystemCallArchitectures") {
      settings->system_call_architectures = value;
    } else if (key == "CapabilityBoundingSet") {
      // The optional tells a line with an empty value from no line at all; the runner drops
      // capabilities for the first and leaves them alone for the second.
      settings->capability_bounding_set = value;
    } else if (key == "NoNewPrivileges") {
      settings->no_new_privileges = IsTrue(value);
    } else if (key == "UMask") {
      char* end = nullptr;
      long mask = std::strtol(value.c_str(), &end, 8);
      // strtol reads the empty text as 0 with end at the terminator, so that case needs its own
      // test. In base 8, "0027" gives 027: no write for the group, nothing for others.
      if (value.empty() || *end != '\0' || mask < 0 || mask > 0777) {
        *error = "UMask=" + value + ": not an octal mask";
        return false;
      }
      settings->umask = static_cast<mode_t>(mask);
    } else if (key == "EnvironmentFile") {
      settings->environment_files.push_back(value);
    } else if (key == "ExecStartPre") {
      if (value.empty()) {
        settings->exec_start_pre.clear();
      } else {
        settings->exec_start_pre.push_back(value);
      }
    } else if (key == "ExecStart") {
      if (value.empty()) {
        settings->exec_start.clear();
      } else {
        settings->exec_start.push_back(value);
      }
    }
  }
  return true;
}

SyscallGroups ParseSyscallGroups(std::string_view listing) {
  SyscallGroups groups;
  std::vector<std::string>* group = nullptr;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(at, end - at);
    at = end + 1;
    std::string word = Trim(line);
    if (word.empty() || word[0] == '#') continue;
    // Looks at the untrimmed line, because the indent tells a member from a header: "    @chown"
    // under @privileged names a group to include and must not start one.
    if (line[0] == '@') {
      // The pointer stays good as groups grows, since a std::map does not move its elements.
      group = &groups[word];
    } else if (group != nullptr && (line[0] == ' ' || line[0] == '\t')) {
      group->push_back(word);
    }
  }
  return groups;
}

bool ResolveSyscallFilter(const ServiceSettings& settings, const SyscallGroups& groups,
                          SyscallFilter* filter, std::string* error) {
  *filter = SyscallFilter();
  // Comes before the filter lines because deny entries without an error of their own take
  // filter->refused.
  if (!ParseAction(settings.system_call_error_number, &filter->refused)) {
    *error = "SystemCallErrorNumber=" + settings.system_call_error_number + ": not known";
    return false;
  }
  filter->native_only = settings.system_call_architectures == "native";
  bool started = false;
  for (const std::string& value : settings.system_call_filter) {
    if (value.empty()) {
      // Forgetting the kind along with the calls lets the next value choose it anew:
      // "~@privileged", "", "fsync" ends as an allow list.
      started = false;
      filter->listed.clear();
      continue;
    }
    const bool invert = value[0] == '~';
    if (!started) {
      started = true;
      filter->allow_list = !invert;
      if (filter->allow_list) {
        std::set<std::string> always;
        // The listing must have a @default group, or an allow list fails here.
        if (!ExpandEntry("@default", groups, 0, &always, error)) return false;
        for (const std::string& call : always) filter->listed[call] = AllowAction();
      }
    }
    // A value of the list's own kind adds its calls; one of the other kind
    // takes them out.
    const bool add = invert != filter->allow_list;
    // The "~" holds for all words of its value, so "~@privileged @resources" takes both groups out
    // of an allow list.
    for (const std::string& entry : SplitBlanks(invert ? value.substr(1) : value)) {
      size_t colon = entry.find(':');
      std::string name = entry.substr(0, colon);
      SeccompAction action = filter->allow_list ? AllowAction() : filter->refused;
      if (colon != std::string::npos && !ParseAction(entry.substr(colon + 1), &action)) {
        *error = "SystemCallFilter= entry " + entry + ": the error is not known";
        return false;
      }
      std::set<std::string> calls;
      if (!ExpandEntry(name, groups, 0, &calls, error)) return false;
      for (const std::string& call : calls) {
        if (add) {
          // A later entry replaces the action of an earlier one, so the order of the values
          // matters.
          filter->listed[call] = action;
        } else {
          filter->listed.erase(call);
        }
      }
    }
  }
  return true;
}

const std::map<std::string, int>& NativeSyscallNumbers() {
  static const std::map<std::string, int> numbers = {
#include "syscall_numbers.inc"
  };
  return numbers;
}

// Lays the program out as a chain: check the architecture, load the call number, test the listed
// calls one by one, return the fallback. An empty result means that no filter can be made, not
// that every call is allowed.
std::vector<sock_filter> CompileSyscallFilter(const SyscallFilter& filter) {
  std::vector<sock_filter> program;
  if (kNativeArchitecture == 0) return program;
  const SeccompAction other_abi = filter.native_only ? KillAction() : AllowAction();
  const SeccompAction unlisted = filter.allow_list ? filter.refused : AllowAction();
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  // On the native architecture the jump skips the return below. This comes before the number is
  // tested, since one number can mean different calls on different architectures.
  program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, kNativeArchitecture, 1, 0));
  program.push_back(Statement(BPF_RET | BPF_K, other_abi));
  program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  if (kOtherAbiBit != 0) {
    // x32 numbers are at least 0x40000000 and fall into the return; native ones lie below and skip
    // it.
    program.push_back(Jump(BPF_JMP | BPF_JGE | BPF_K, kOtherAbiBit, 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, other_abi));
  }
  const std::map<std::string, int>& numbers = NativeSyscallNumbers();
  for (const auto& [name, action] : filter.listed) {
    auto number = numbers.find(name);
    // A call whose action equals the fallback needs no test. Leaving it out saves two instructions
    // of the 4096 the kernel allows in one program.
    if (number == numbers.end() || action == unlisted) continue;
    // A match falls into its own return and a mismatch skips it, so the offsets fit their 8 bits
    // however long the list grows. The comparison leaves the loaded number in place for the next
    // test.
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number->second), 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, action));
  }
  // The kernel rejects a program that does not end in a return.
  program.push_back(Statement(BPF_RET | BPF_K, unlisted));
  return program;
}

bool InstallSyscallFilter(const std::vector<sock_filter>& program) {
  if (program.empty()) {
    errno = ENOSYS;
    return false;
  }
  // Without CAP_SYS_ADMIN a process may install a filter only once this is set. It cannot be
  // undone and lasts across execve.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // fprog merely points at the vector's data; the kernel copies the program during the prctl.
  sock_fprog fprog{static_cast<unsigned short>(program.size()),
                   const_cast<sock_filter*>(program.data())};
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

// Goes by characters instead of lines, because quotes or an escaped newline can carry a value over
// several lines. A name given twice keeps its last value.
std::map<std::string, std::string> ParseEnvironmentFile(std::string_view text) {
  std::map<std::string, std::string> env;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // Blanks before the name; a comment or an empty line.
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    if (text[i] == '\n' || text[i] == '#' || text[i] == ';') {
      while (i < n && text[i] != '\n') ++i;
      ++i;
      continue;
    }
    size_t equals = i;
    while (equals < n && text[equals] != '=' && text[equals] != '\n') ++equals;
    if (equals >= n || text[equals] != '=') {
      i = equals + 1;
      continue;
    }
    std::string name = Trim(text.substr(i, equals - i));
    i = equals + 1;
    std::string value;
    // Where blanks at the end of bare text start (they are dropped).
    size_t trailing_blanks = std::string::npos;
    // kBefore holds ahead of the value and again after a closing quote, so quoted pieces join: 'a'
    // "b" gives ab. Once bare text has begun, quotes are plain characters.
    enum { kBefore, kBare, kSingle, kDouble } state = kBefore;
    for (; i < n; ++i) {
      char c = text[i];
      if (state == kSingle) {
        if (c == '\'') {
          state = kBefore;
        } else {
          value += c;
        }
      } else if (state == kDouble) {
        if (c == '"') {
          state = kBefore;
        } else if (c == '\\' && i + 1 < n) {
          char next = text[++i];
          // Other characters keep their backslash, so C:\WILDCAT in double quotes stays whole; a
          // backslash before a newline vanishes with it.
          if (next == '"' || next == '\\' || next == '`' || next == '$') {
            value += next;
          } else if (next != '\n') {
            value += '\\';
            value += next;
          }
        } else {
          value += c;
        }
      } else if (c == '\n') {
        break;
      } else if (state == kBefore && c == '\'') {
        state = kSingle;
      } else if (state == kBefore && c == '"') {
        state = kDouble;
      } else if (state == kBefore && (c == ' ' || c == '\t')) {
        continue;
      } else if (c == '\\' && i + 1 < n) {
        char next = text[++i];
        if (next != '\n') value += next;
        state = kBare;
        // An escaped character counts as text, so an escaped blank at the end of a value is not
        // cut off.
        trailing_blanks = std::string::npos;
      } else {
        state = kBare;
        if (c == ' ' || c == '\t') {
          // In "two words  " the blank after two sets 3, the w clears it, and the first blank
          // after words sets 9, the length that is kept.
          if (trailing_blanks == std::string::npos) trailing_blanks = value.size();
        } else {
          trailing_blanks = std::string::npos;
        }
        value += c;
      }
    }
    ++i;
    if (trailing_blanks != std::string::npos) value.resize(trailing_blanks);
    if (!name.empty()) env[name] = value;
  }
  return env;
}

// The order of the steps shapes the result: specifiers are replaced in the raw text, then quotes
// and escapes are resolved, then the prefixes come off. Variables go last, so blanks and quotes in
// a ${NAME} value stay in its word.
bool ParseExecLine(std::string_view line, const std::string& instance,
                   const std::map<std::string, std::string>& env, ExecCommand* command,
                   std::string* error) {
  *command = ExecCommand();
  // Specifiers first, over the whole line.
  std::string specified;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size()) {
      char spec = line[++i];
      if (spec == 'i') {
        specified += instance;
      } else if (spec == '%') {
        specified += '%';
      } else {
        *error = std::string("the specifier %") + spec + " is not known to the sandbox";
        return false;
      }
    } else {
      specified += line[i];
    }
  }
  std::vector<std::string> words = SplitQuoted(specified);
  if (words.empty()) {
    *error = "an empty command";
    return false;
  }
  std::string& first = words.front();
  size_t prefixes = 0;
  while (prefixes < first.size() &&
         std::string_view("-@:+!").find(first[prefixes]) != std::string_view::npos) {
    if (first[prefixes] == '-') command->ignore_failure = true;
    // Refused rather than skipped: under systemd it makes the second word the program's argv[0],
    // which ExecCommand has no field for.
    if (first[prefixes] == '@') {
      *error = "the @ prefix is not known to the sandbox";
      return false;
    }
    ++prefixes;
  }
  first.erase(0, prefixes);
  for (const std::string& word : words) {
    if (word.size() > 1 && word[0] == '$' && word[1] != '{' && word[1] != '$' &&
        std::all_of(word.begin() + 1, word.end(), IsNameCharacter)) {
      auto value = env.find(word.substr(1));
      // An unset variable gives no argument at all, not an empty one.
      if (value == env.end()) continue;
      for (std::string& part : SplitQuoted(value->second)) command->argv.push_back(part);
    } else {
      command->argv.push_back(ReplaceVariables(word, env));
    }
  }
  // Checked after expansion, since a variable may supply the path or leave argv empty.
  if (command->argv.empty() || command->argv[0].empty() || command->argv[0][0] != '/') {
    *error = "the command is not an absolute path: " + std::string(line);
    return false;
  }
  return true;
}

}  // namespace freshet
