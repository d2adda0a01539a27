/*
 * Checks web pages and feeds by running outside tools on them and turning each run into a
 * WebCheck. A tool is looked up on PATH, started through RunTool with a home folder and a
 * deadline, and judged by its exit status and what it printed; an absent tool makes the check
 * skipped, not failed. Pages go to Chromium through RunChromium, feeds to xmllint, feedparser or a
 * Newsboat object whose cache lasts from one run to the next. The functions at the end need no
 * tool: they read PNG headers, table cells and character references straight from the bytes.
 */
#include "testing/web_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/cp437.h"
#include "common/utf8.h"
#include "testing/atom_schema.h"
#include "testing/process.h"

namespace freshet {
namespace {

constexpr int kToolDeadlineMs = 60000;
constexpr int kBrowserDeadlineMs = 180000;

// PNG layout: an 8-byte signature, then the IHDR chunk (its length, "IHDR",
// then width and height as big-endian 32-bit numbers).
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// Counted from the start of the file: signature 0 to 7, chunk length 8 to 11, type 12 to 15, width
// 16 to 19, height 20 to 23. A file shorter than kIhdrEnd cannot hold both numbers.
constexpr size_t kIhdrTypeOffset = 12;
constexpr size_t kIhdrWidthOffset = 16;
constexpr size_t kIhdrHeightOffset = 20;
constexpr size_t kIhdrEnd = 24;
// A picture with something drawn on it compresses to a file at least this
// many times larger than a picture of an empty page.
constexpr size_t kDrawnToBlankRatio = 2;

// Reads a feed with feedparser and prints what the checks need, one record a
// line, every text as "x" and its UTF-8 bytes in hex (so that no text can
// break the lines).
constexpr const char kFeedparserScript[] = R"py(
import sys, time, feedparser
d = feedparser.parse(sys.argv[1])
def h(s):
    return 'x' + ('' if s is None else str(s)).encode('utf-8').hex()
def t(st):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', st) if st else ''
f = d.feed
self_link = ''
for link in f.get('links', []):
    if link.get('rel') == 'self':
        self_link = link.get('href', '')
print('bozo', h(1 if d.bozo else 0), h(d.get('bozo_exception', '')), h(d.get('version', '')))
print('feed', h(f.get('id')), h(f.get('title')), h(f.get('subtitle')),
      h(t(f.get('updated_parsed'))), h(self_link), h(f.get('author')), h(f.get('generator')))
for e in d.entries:
    content = e.get('content') or [{}]
    print('entry', h(e.get('id')), h(e.get('title')), h(e.get('summary')),
          h(content[0].get('value', '')), h(t(e.get('updated_parsed'))), h(e.get('link')))
)py";

// A file that cannot be opened reads as "". Screenshot relies on this to notice that no picture
// was written.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Gives false when the file cannot be opened, since the stream then stays in its failed state
// through the write.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The environment a tool gets: PATH as the test has it, a home (and the
// XDG folders) of its own, a UTF-8 locale.
std::map<std::string, std::string> ToolEnvironment(const std::string& home) {
  // With its home and XDG folders pointed at the given folder, a tool does not pick up the
  // settings that the user running the tests keeps in the usual places.
  const char* path = std::getenv("PATH");
  return {{"PATH", path != nullptr ? path : "/usr/bin:/bin"},
          {"HOME", home},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"LANG", "C.UTF-8"},
          {"LC_ALL", "C.UTF-8"},
          {"PYTHONIOENCODING", "utf-8"}};
}

// The folder home is both the tool's home and its working directory, so a relative path among args
// is resolved from there.
ProcessOutcome RunTool(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& home, int deadline_ms = kToolDeadlineMs) {
  ProcessSpec spec;
  spec.binary = binary;
  spec.args = args;
  spec.env = ToolEnvironment(home);
  spec.cwd = home;
  // Tools run on the real date, without the fake one that RunBinary gives the program.
  spec.fake_date = "";
  spec.deadline_ms = deadline_ms;
  return RunProcess(spec);
}

// How a run ended, for a problem's text.
std::string Ending(const ProcessOutcome& run) {
  // The deadline is tested first because a run stopped there would otherwise be reported as an
  // ordinary death by signal.
  if (run.killed_at_deadline) return "killed at its deadline";
  if (!run.exited) return "killed by signal " + std::to_string(run.signal);
  return "exit status " + std::to_string(run.status);
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which could not serve as a working directory.
  return folder.empty() ? "." : folder;
}

WebCheck Missing(std::string_view program, std::string_view package) {
  WebCheck check;
  // The problem stays empty, so that a caller can tell a check that was not made from one that
  // failed.
  check.skipped = std::string(program) + " is not installed (package " + std::string(package) + ")";
  return check;
}

std::string FromHex(std::string_view field) {
  // Every field starts with "x".
  if (field.empty() || field[0] != 'x') return "";
  std::string out;
  // Two hex digits make one byte: "x4869" gives "Hi", and "x" alone gives the empty text.
  for (size_t i = 1; i + 1 < field.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(field.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // Splitting at blanks is enough because the script prints texts in hex. The leading "x" keeps an
  // empty text visible as a field, so the number of fields stays fixed.
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The URL of a file on the disk: file:// and its path, each byte that a
// URL path cannot hold as it is percent-encoded.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The path is made absolute because a file URL has no working directory to start from.
  for (char ch : std::filesystem::absolute(path).string()) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view("/-._~").find(ch) != std::string_view::npos) {
      url.push_back(ch);
    } else {
      // A blank becomes %20 and the byte 0xC3 becomes %C3. The percent sign is not in the list
      // above either, so it becomes %25 and a name containing "%20" is not mistaken for one with a
      // blank.
      url += '%';
      url += kHex[b >> 4];
      url += kHex[b & 0x0F];
    }
  }
  return url;
}

// The caller must make sure that four bytes exist from at on. The bytes 00 00 05 00 give 1280. The
// inner cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the
// higher bits.
uint32_t BigEndian32(std::string_view bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Gives each browser run a new, empty profile, so that no state or lock of an earlier run can
// affect it. Returns "" when no folder can be made.
std::string NewProfileFolder(const std::string& work_dir) {
  for (int n = 1;; ++n) {
    const std::string folder = work_dir + "/chromium-profile-" + std::to_string(n);
    std::error_code error;
    // False without an error means that the folder was there already, and the next number is
    // tried. A real error must end the loop, since it would come back for every number.
    if (std::filesystem::create_directory(folder, error)) return folder;
    if (error) return "";
  }
}

// Shared by DumpDom and Screenshot: what holds the options that say what to produce, and the
// page's URL follows as the last argument. The output is kept even when the run failed.
WebCheck RunChromium(const std::string& html_path, const std::vector<std::string>& what,
                     const std::string& work_dir) {
  const std::string browser = ChromiumBrowser();
  if (browser.empty()) return Missing("chromium", "chromium");
  const std::string profile = NewProfileFolder(work_dir);
  WebCheck check;
  if (profile.empty()) {
    check.problem = "cannot make a profile folder in " + work_dir;
    return check;
  }
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile};
  // Chromium refuses to start as root with its sandbox on.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.insert(args.end(), what.begin(), what.end());
  args.push_back(FileUrl(html_path));
  const ProcessOutcome run = RunTool(browser, args, work_dir, kBrowserDeadlineMs);
  if (!run.exited || run.status != 0) {
    check.problem = "chromium: " + Ending(run) + ": " + run.err;
  }
  check.output = run.out;
  return check;
}

}  // namespace

std::string FindProgram(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // Empty entries of PATH, which a shell would take as the current folder, are passed over.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + std::string(program);
    // For a folder, X_OK means that it may be searched, so a folder with the program's name would
    // pass access; the second test rules it out.
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return candidate;
    }
  }
  return "";
}

WebCheck CheckWellFormedXml(const std::string& path) {
  const std::string xmllint = FindProgram("xmllint");
  if (xmllint.empty()) return Missing("xmllint", "libxml2-utils");
  const ProcessOutcome run = RunTool(xmllint, {"--noout", "--nonet", path}, FolderOf(path));
  WebCheck check;
  // Any text on standard error fails the check too, because xmllint can print a warning and still
  // exit with 0.
  if (!run.exited || run.status != 0 || !run.err.empty()) {
    check.problem = "xmllint --noout: " + Ending(run) + ": " + run.err;
  }
  return check;
}

// xmllint runs in work_dir here, so path must be absolute or relative to that folder.
WebCheck CheckAtomStructure(const std::string& path, const std::string& work_dir) {
  const std::string xmllint = FindProgram("xmllint");
  if (xmllint.empty()) return Missing("xmllint", "libxml2-utils");
  WebCheck check;
  // xmllint reads a schema only from a file, so the built-in text is written out anew on each
  // call.
  const std::string schema = work_dir + "/atom.rng";
  if (!WriteWholeFile(schema, kAtomRelaxNgSchema)) {
    check.problem = "cannot write " + schema;
    return check;
  }
  const ProcessOutcome run =
      RunTool(xmllint, {"--noout", "--nonet", "--relaxng", schema, path}, work_dir);
  // xmllint says "... validates" on standard error when it does.
  if (!run.exited || run.status != 0 || run.err.find(" validates") == std::string::npos) {
    check.problem = "xmllint --relaxng: " + Ending(run) + ": " + run.err;
  }
  return check;
}

WebCheck XPathString(const std::string& path, const std::string& expression) {
  const std::string xmllint = FindProgram("xmllint");
  if (xmllint.empty()) return Missing("xmllint", "libxml2-utils");
  const ProcessOutcome run =
      RunTool(xmllint, {"--nonet", "--xpath", expression, path}, FolderOf(path));
  WebCheck check;
  if (!run.exited || run.status != 0) {
    check.problem = "xmllint --xpath " + expression + ": " + Ending(run) + ": " + run.err;
  }
  // xmllint ends the value with a line feed of its own.
  check.output = run.out;
  // Only one line feed is taken off, so a value that itself ends in a line feed keeps its own.
  if (check.output.ends_with('\n')) check.output.pop_back();
  return check;
}

// Warnings fail the check just as errors do, since only the exit status 0 is accepted.
WebCheck CheckWithTidy(const std::string& path) {
  const std::string tidy = FindProgram("tidy");
  if (tidy.empty()) return Missing("tidy", "tidy");
  const ProcessOutcome run = RunTool(tidy, {"-errors", "-quiet", path}, FolderOf(path));
  WebCheck check;
  // 0: clean; 1: warnings; 2: errors.
  if (!run.exited || run.status != 0) {
    check.problem = "tidy -errors -quiet: " + Ending(run) + ": " + run.err;
  }
  return check;
}

std::string FeedparserPython() {
  // The search starts up to two Python processes, so it is made once per test process and its
  // answer kept, also when it is "". The system's Python comes first because a distribution's
  // package installs the module for that one; a different python3 earlier on PATH may not see it.
  static const std::string found = [] {
    std::vector<std::string> candidates = {"/usr/bin/python3"};
    const std::string on_path = FindProgram("python3");
    if (!on_path.empty()) candidates.push_back(on_path);
    for (const std::string& python : candidates) {
      if (access(python.c_str(), X_OK) != 0) continue;
      const std::string home = std::filesystem::temp_directory_path().string();
      const ProcessOutcome run = RunTool(python, {"-c", "import feedparser"}, home);
      if (run.exited && run.status == 0) return python;
    }
    return std::string();
  }();
  return found;
}

// Runs the script above and reads its lines back into the feed's fields. A feed that feedparser
// finds malformed is not a problem of the check itself: it shows in bozo and bozo_reason, and the
// other fields hold what could still be read.
ParsedFeed ParseWithFeedparser(const std::string& path, const std::string& work_dir) {
  ParsedFeed feed;
  const std::string python = FeedparserPython();
  if (python.empty()) {
    feed.check.skipped = "no python3 here can import feedparser (package python3-feedparser)";
    return feed;
  }
  const ProcessOutcome run = RunTool(python, {"-c", kFeedparserScript, path}, work_dir);
  if (!run.exited || run.status != 0) {
    feed.check.problem = "feedparser: " + Ending(run) + ": " + run.err;
    return feed;
  }
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    // Each form is known by its first word and its number of fields, that word included: 3 + 1 for
    // bozo, 7 + 1 for feed and 6 + 1 for entry. The order of the fields is that of the script's
    // print calls, so a field added there must be added here and the count raised.
    if (f.size() == 4 && f[0] == "bozo") {
      feed.bozo = FromHex(f[1]) == "1";
      feed.bozo_reason = FromHex(f[2]);
      feed.version = FromHex(f[3]);
    } else if (f.size() == 8 && f[0] == "feed") {
      feed.id = FromHex(f[1]);
      feed.title = FromHex(f[2]);
      feed.subtitle = FromHex(f[3]);
      feed.updated = FromHex(f[4]);
      feed.self_link = FromHex(f[5]);
      feed.author = FromHex(f[6]);
      feed.generator = FromHex(f[7]);
    } else if (f.size() == 7 && f[0] == "entry") {
      feed.entries.push_back({FromHex(f[1]), FromHex(f[2]), FromHex(f[3]), FromHex(f[4]),
                              FromHex(f[5]), FromHex(f[6])});
    } else {
      // Reading goes on after such a line, so the last one is the one reported.
      feed.check.problem = "feedparser printed a line of no known form: " + line;
    }
  }
  return feed;
}

Newsboat::Newsboat(std::string folder, const std::string& feed_path)
    : folder_(std::move(folder)), binary_(FindProgram("newsboat")) {
  if (binary_.empty()) return;
  // Every run names both files in its options, so they are written before the first one. The empty
  // config stands in for the user's own.
  WriteWholeFile(folder_ + "/config", "");
  WriteWholeFile(folder_ + "/urls", FileUrl(feed_path) + "\n");
}

std::string Newsboat::Unavailable() const {
  return binary_.empty() ? "newsboat is not installed (package newsboat)" : "";
}

WebCheck Newsboat::Run(const std::vector<std::string>& args) {
  if (binary_.empty()) return Missing("newsboat", "newsboat");
  // The cache is the same file in every run of this object. That is how articles marked by
  // MarkRead are still read when a later run counts or exports them.
  std::vector<std::string> all = {"-u", folder_ + "/urls",  "-c", folder_ + "/cache.db",
                                  "-C", folder_ + "/config"};
  all.insert(all.end(), args.begin(), args.end());
  const ProcessOutcome run = RunTool(binary_, all, folder_);
  WebCheck check;
  if (!run.exited || run.status != 0) {
    check.problem = "newsboat: " + Ending(run) + ": " + run.out + run.err;
  }
  check.output = run.out;
  return check;
}

WebCheck Newsboat::ReloadAndCountUnread() {
  // The commands are carried out in this order in one run; the reload must come first for the
  // count to include the feed's present entries.
  WebCheck check = Run({"-x", "reload", "print-unread"});
  if (!check.passed()) return check;
  const int unread = UnreadCount(check.output);
  if (unread < 0) {
    check.problem = "newsboat -x print-unread printed no count: " + check.output;
  } else {
    // On success the output is only the number, "12" and not the sentence around it.
    check.output = std::to_string(unread);
  }
  return check;
}

WebCheck Newsboat::MarkRead(const std::vector<std::string>& ids) {
  std::string list;
  // The import file holds one article id on each line.
  for (const std::string& id : ids) list += id + "\n";
  const std::string file = folder_ + "/read-ids";
  if (!WriteWholeFile(file, list)) {
    WebCheck check;
    check.problem = "cannot write " + file;
    return check;
  }
  return Run({"-I", file});
}

WebCheck Newsboat::ReadIds() {
  const std::string file = folder_ + "/exported-ids";
  // An export left by an earlier call would otherwise be taken for the result of this one if
  // newsboat wrote nothing.
  std::filesystem::remove(file);
  WebCheck check = Run({"-E", file});
  if (check.passed()) check.output = ReadWholeFile(file);
  return check;
}

// Gives the number before the phrase, or -1 when the phrase is missing or has no digits in front.
// The phrase is searched for without its plural "s", so that "1 unread article" matches too.
int UnreadCount(const std::string& newsboat_output) {
  // "12 unread articles"
  const size_t at = newsboat_output.find(" unread article");
  if (at == std::string::npos) return -1;
  size_t start = at;
  // Walks back over the digits from the blank: in "12 unread articles" at is 2 and start goes to
  // 0, which leaves "12".
  while (start > 0 && newsboat_output[start - 1] >= '0' && newsboat_output[start - 1] <= '9') {
    --start;
  }
  if (start == at) return -1;
  return std::stoi(newsboat_output.substr(start, at - start));
}

// Both browser checks come through here by way of RunChromium. In the quick tier the process
// aborts even where no browser is installed, since the tier is tested before the search; a test in
// the wrong tier thus shows on every machine and is not merely skipped on some.
std::string ChromiumBrowser() {
  const char* tier = std::getenv("FRESHET_TEST_TIER");
  if (tier != nullptr && std::string_view(tier) == "quick") {
    std::fprintf(stderr,
                 "a test of the quick tier starts Chromium: a test that needs a browser has "
                 "\"Chromium\" in its name, which puts it in the slow tier\n");
    std::abort();
  }
  std::string browser = FindProgram("chromium");
  if (browser.empty()) browser = FindProgram("chromium-browser");
  return browser;
}

WebCheck DumpDom(const std::string& html_path, const std::string& work_dir, int width, int height) {
  std::vector<std::string> what = {"--dump-dom"};
  // With a width or height of 0 or less, the browser's own default window size applies.
  if (width > 0 && height > 0) {
    what.push_back("--window-size=" + std::to_string(width) + "," + std::to_string(height));
  }
  WebCheck check = RunChromium(html_path, what, work_dir);
  // An exit status of 0 does not prove that a page was printed, so the end tag of the document is
  // looked for as well.
  if (check.passed() && check.output.find("</html>") == std::string::npos) {
    check.problem = "chromium --dump-dom gave no document: " + check.output;
  }
  return check;
}

WebCheck Screenshot(const std::string& html_path, const std::string& png_path, int width,
                    int height, const std::string& work_dir) {
  // A picture left from an earlier run must not pass for this one's.
  std::filesystem::remove(png_path);
  WebCheck check =
      RunChromium(html_path,
                  {"--hide-scrollbars", "--screenshot=" + png_path,
                   "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
                  work_dir);
  if (!check.ran()) return check;
  check.output = ReadWholeFile(png_path);
  // A problem that the run has already reported is kept, as it says more than the missing file.
  if (check.output.empty() && check.problem.empty()) {
    check.problem = "chromium wrote no screenshot to " + png_path;
  }
  return check;
}

// Judges a page by the size of its compressed picture, measured against an empty page drawn with
// the same window and background. What the page draws is then the main difference between the two
// files. Returns the check of the page, or that of the empty page when this one could not be
// drawn.
WebCheck CheckScreenshotShowsSomething(const std::string& html_path, const std::string& png_path,
                                       int width, int height, const std::string& background,
                                       const std::string& work_dir) {
  const std::string blank_html = work_dir + "/blank-page.html";
  WriteWholeFile(blank_html,
                 "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                 "<title>blank</title></head><body style=\"margin:0;background:" +
                     background + "\"></body></html>\n");
  WebCheck blank = Screenshot(blank_html, work_dir + "/blank-page.png", width, height, work_dir);
  if (!blank.passed()) return blank;
  WebCheck page = Screenshot(html_path, png_path, width, height, work_dir);
  if (!page.passed()) return page;
  const PictureSize blank_size = PngSize(blank.output);
  const PictureSize page_size = PngSize(page.output);
  // A picture that PngSize cannot read comes back as 0 x 0, so it is caught here for any real
  // window size.
  if (page_size.width != static_cast<uint32_t>(width) ||
      page_size.height != static_cast<uint32_t>(height)) {
    page.problem = "the screenshot is " + std::to_string(page_size.width) + " x " +
                   std::to_string(page_size.height) + ", not the window's " +
                   std::to_string(width) + " x " + std::to_string(height);
  } else if (blank_size.width != page_size.width || blank_size.height != page_size.height) {
    page.problem = "the empty page's picture is of another size";
  } else if (page.output.size() <= blank.output.size() * kDrawnToBlankRatio) {
    // The page must be more than twice as large: against an empty picture of 1500 bytes, 3000
    // bytes still fail and 3001 pass.
    page.problem = "the page's picture (" + std::to_string(page.output.size()) +
                   " bytes) is hardly larger than an empty page's (" +
                   std::to_string(blank.output.size()) + " bytes): nothing seems drawn";
  }
  return page;
}

PictureSize PngSize(std::string_view png) {
  // The size is tested first, which keeps the reads below within the bytes. Anything that is not a
  // PNG with its header in place gives 0 x 0.
  if (png.size() < kIhdrEnd || png.substr(0, kPngSignature.size()) != kPngSignature ||
      png.substr(kIhdrTypeOffset, 4) != "IHDR") {
    return {};
  }
  return {BigEndian32(png, kIhdrWidthOffset), BigEndian32(png, kIhdrHeightOffset)};
}

// Replaces numeric references and the six names below by their characters in UTF-8. Whatever does
// not form such a reference is copied as it stands, so this never fails.
std::string ReadCharacterReferences(std::string_view markup) {
  static const std::map<std::string, char32_t, std::less<>> kNamed = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  size_t i = 0;
  while (i < markup.size()) {
    const size_t end = markup[i] == '&' ? markup.find(';', i) : std::string_view::npos;
    // The semicolon may be at most 10 bytes after the ampersand, which leaves room for the longest
    // code point: in "&#x10FFFF;" it is 9 bytes on. Without the limit, a lone ampersand would be
    // paired with a semicolon far away in the text.
    if (end == std::string_view::npos || end - i > 10) {
      out.push_back(markup[i++]);
      continue;
    }
    const std::string_view name = markup.substr(i + 1, end - i - 1);
    char32_t c = 0;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* digits_end = nullptr;
      const unsigned long value = std::strtoul(digits.c_str(), &digits_end, hex ? 16 : 10);
      // The whole of the digits must be read: "&#39;" and "&#x27;" both give an apostrophe, while
      // "&#12a;" stays as text. The test for empty digits catches "&#x;", which strtoul would
      // quietly read as 0.
      if (digits.empty() || *digits_end != '\0' || value > 0x10FFFF) {
        out.push_back(markup[i++]);
        continue;
      }
      c = static_cast<char32_t>(value);
    } else if (auto it = kNamed.find(name); it != kNamed.end()) {
      c = it->second;
    } else {
      // Only the ampersand is copied and the scan goes on right after it, so that in "&&amp;" the
      // second one is still read as a reference and the result is "&&".
      out.push_back(markup[i++]);
      continue;
    }
    AppendUtf8(c, &out);
    // The scan goes on behind the reference and does not read its result again: "&amp;lt;" gives
    // the text "&lt;" and not "<".
    i = end + 1;
  }
  return out;
}

namespace {

// The text of an element's content: markup dropped, references read.
std::string ElementText(std::string_view content) {
  std::string text;
  bool in_tag = false;
  for (char ch : content) {
    if (ch == '<') in_tag = true;
    if (!in_tag) text.push_back(ch);
    if (ch == '>') in_tag = false;
  }
  // References are read only after the tags are dropped. The other way round, "&lt;b&gt;" would
  // turn into a tag and vanish from the text.
  return ReadCharacterReferences(text);
}

// The contents of the elements named tag ("td") in html, in order: from
// after each start tag to its end tag. Such elements do not nest here.
std::vector<std::string_view> Contents(std::string_view html, std::string_view tag) {
  const std::string start = "<" + std::string(tag);
  const std::string end = "</" + std::string(tag) + ">";
  // The results are views into html, which must stay alive as long as they are used.
  std::vector<std::string_view> contents;
  for (size_t at = html.find(start); at != std::string_view::npos; at = html.find(start, at + 1)) {
    // "<td" and not "<tdx".
    const size_t after = at + start.size();
    if (after >= html.size() || (html[after] != '>' && html[after] != ' ')) continue;
    // When the start tag has no end, npos goes into the second search and gives npos again, so one
    // test below covers both cases.
    const size_t open_end = html.find('>', at);
    const size_t close = html.find(end, open_end);
    if (open_end == std::string_view::npos || close == std::string_view::npos) break;
    contents.push_back(html.substr(open_end + 1, close - open_end - 1));
  }
  return contents;
}

}  // namespace

// Returns the texts of the column whose heading is label, from the rows of the table's body. With
// the headings Name, Size and Date, the label "Size" gives column 1 and so the second cell of each
// row. The headings are counted over the whole of html, so it should hold a single table. An
// unknown label and a missing body both give an empty list.
std::vector<std::string> CellTexts(std::string_view html, std::string_view label) {
  std::vector<std::string> texts;
  const std::vector<std::string_view> headings = Contents(html, "th");
  size_t column = 0;
  while (column < headings.size() && ElementText(headings[column]) != label) ++column;
  if (column == headings.size()) return texts;
  const size_t body = html.find("<tbody");
  if (body == std::string_view::npos) return texts;
  for (std::string_view row : Contents(html.substr(body), "tr")) {
    const std::vector<std::string_view> cells = Contents(row, "td");
    // A row with too few cells is left out, so the list can be shorter than the number of rows.
    if (column < cells.size()) texts.push_back(ElementText(cells[column]));
  }
  return texts;
}

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For E2 82 AC the steps are 0x2, 0x82 and 0x20AC, the euro sign.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        // A cut-off or broken sequence ends the list with a value beyond the last code point,
        // 0x10FFFF, so MarkupFault rejects it like any other forbidden character.
        points.push_back(0xFFFFFFFF);
        return points;
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(c);
    i += length;
  }
  return points;
}

// Returns the first fault found, or "" when the text can stand in XML as it is. Characters are
// checked before ampersands, so a forbidden character is reported even when a bare ampersand comes
// earlier.
std::string MarkupFault(std::string_view markup) {
  for (char32_t c : CodePoints(markup)) {
    // XML 1.0's Char, less the controls: no tab or line end in these texts.
    const bool xml_char = (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                          (c >= 0x10000 && c <= 0x10FFFF);
    // XML 1.0 allows the controls from 0x7F to 0x9F, but they are refused here.
    if (!xml_char || (c >= 0x7F && c < 0xA0)) {
      return "code point " + std::to_string(static_cast<uint32_t>(c));
    }
    // Quotes are refused as well as angle brackets, so a text that passes also fits inside an
    // attribute value.
    if (c == '<' || c == '>' || c == '"' || c == '\'') return std::string("bare ") + char(c);
  }
  for (size_t at = markup.find('&'); at != std::string_view::npos; at = markup.find('&', at + 1)) {
    bool known = false;
    // Only these five spellings are accepted; "&nbsp;" or "&#x27;" is a fault although
    // ReadCharacterReferences reads both. The position reported is a byte offset: "AT&T" gives
    // "bare & at 2".
    for (std::string_view reference : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
      known = known || markup.substr(at, reference.size()) == reference;
    }
    if (!known) return "bare & at " + std::to_string(at);
  }
  return "";
}

}  // namespace freshet
