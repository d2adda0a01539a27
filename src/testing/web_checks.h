// The web page and the Atom feed as the programs that read them see them:
// xmllint, tidy, feedparser (Python), newsboat and a headless Chromium, each
// run on files on the disk. A check whose program is not installed does not
// run, and says why in `skipped`; the tests skip with that reason.
//
// The programs run with an environment of their own (PATH, a HOME in the
// given work folder, a UTF-8 locale), never with a fake date.
#ifndef FRESHET_TESTING_WEB_CHECKS_H_
#define FRESHET_TESTING_WEB_CHECKS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace freshet {

// What one check found.
struct WebCheck {
  std::string skipped;  // why the check did not run; "" when it ran
  std::string problem;  // what is wrong; "" when nothing is
  std::string output;   // what the program gave, where a check gives something
  bool ran() const { return skipped.empty(); }
  bool passed() const { return skipped.empty() && problem.empty(); }
};

// The full path of program on PATH, or "" when it is on none of it.
std::string FindProgram(std::string_view program);

// xmllint --noout: the file is well-formed XML.
WebCheck CheckWellFormedXml(const std::string& path);

// xmllint --relaxng: the feed has Atom's structure (testing/atom_schema.h).
// The schema is written into work_dir.
WebCheck CheckAtomStructure(const std::string& path, const std::string& work_dir);

// The string value of an XPath expression in the file, read by xmllint. The
// documents have default namespaces, so name elements with local-name():
// "string(//*[local-name()='title'])".
WebCheck XPathString(const std::string& path, const std::string& expression);

// tidy -errors -quiet: tidy reports neither an error nor a warning.
WebCheck CheckWithTidy(const std::string& path);

// A feed as feedparser reads it. Texts are UTF-8; times are in UTC, as
// yyyy-mm-ddThh:mm:ssZ (feedparser's own reading of the document's times).
struct ParsedEntry {
  std::string id;
  std::string title;
  std::string summary;
  std::string content;
  std::string updated;
  std::string link;  // the link a reader opens on a click
};
struct ParsedFeed {
  WebCheck check;     // problem: the parser could not be run
  bool bozo = false;  // feedparser found the document not well-formed
  std::string bozo_reason;
  std::string version;  // "atom10" for an Atom 1.0 feed
  std::string id;
  std::string title;
  std::string subtitle;
  std::string updated;
  std::string self_link;
  std::string author;
  std::string generator;
  std::vector<ParsedEntry> entries;
};

// A python3 that can import feedparser: /usr/bin/python3 first (where the
// distribution's package puts it), then the python3 on PATH; "" for none.
std::string FeedparserPython();
ParsedFeed ParseWithFeedparser(const std::string& path, const std::string& work_dir);

// A newsboat of its own: its configuration, its URL list and its cache in
// folder (which must exist), subscribed to the one feed file. Each call runs
// newsboat once.
class Newsboat {
 public:
  Newsboat(std::string folder, const std::string& feed_path);
  // Why newsboat cannot run here, or "".
  std::string Unavailable() const;
  // Fetches the feed into the cache (-x reload) and counts the unread
  // articles (-x print-unread). output: the count.
  WebCheck ReloadAndCountUnread();
  // The articles with these ids become read (-I).
  WebCheck MarkRead(const std::vector<std::string>& ids);
  // The ids of the cached articles that are read (-E), one per line.
  WebCheck ReadIds();

 private:
  WebCheck Run(const std::vector<std::string>& args);
  std::string folder_;
  std::string binary_;
};

// What `newsboat -x print-unread` printed, as a number; -1 when it is none.
int UnreadCount(const std::string& newsboat_output);

// Chromium, headless, with a new profile folder under work_dir for each
// run, and --no-sandbox only when running as root. A browser is for the
// slow tier of tests only, which takes every test with "Chromium" in its
// name: a test of the quick tier (FRESHET_TEST_TIER=quick) that asks for one
// ends the test binary with a message saying so.
std::string ChromiumBrowser();
// The page's DOM after loading it (--dump-dom), in output; in a window of
// width x height when they are given.
WebCheck DumpDom(const std::string& html_path, const std::string& work_dir, int width = 0,
                 int height = 0);
// A screenshot of the page in a window of width x height, written to
// png_path; output holds the PNG.
WebCheck Screenshot(const std::string& html_path, const std::string& png_path, int width,
                    int height, const std::string& work_dir);
// Takes the screenshot of the page and one of an empty page of the same
// background colour (a CSS colour, such as "#fbfbf7"), and finds a problem
// unless both are PNG pictures of the window's size and the page's picture
// is clearly larger: something is drawn on it.
WebCheck CheckScreenshotShowsSomething(const std::string& html_path, const std::string& png_path,
                                       int width, int height, const std::string& background,
                                       const std::string& work_dir);
// The width and height in a PNG's header; {0, 0} when it is no PNG.
struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
PictureSize PngSize(std::string_view png);

// The texts of the table cells in the column headed label ("File",
// "Description") in a page or a DOM, one per row of the table's body, in
// order: markup inside a cell is dropped and the character references
// (&amp; &lt; &gt; &quot; &#39; &nbsp; and numeric ones) are read.
std::vector<std::string> CellTexts(std::string_view html, std::string_view label);
// Markup text with its character references read, as above.
std::string ReadCharacterReferences(std::string_view markup);

// The code points of UTF-8 text, read by a decoder of its own; a malformed
// sequence ends the list with 0xFFFFFFFF.
std::vector<char32_t> CodePoints(std::string_view utf8);
// What escaped text must never hold, or "": a character that XML 1.0 forbids
// or a control character, a bare < > " or ', or an & that starts none of the
// references the escaping writes.
std::string MarkupFault(std::string_view markup);

}  // namespace freshet

#endif  // FRESHET_TESTING_WEB_CHECKS_H_
