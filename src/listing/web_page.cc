/*
 * Builds one HTML document from a listing and hands it to a sink. The WriteWebPage that takes
 * entries does the work: it settles the title, summary and caption first, appends the head and the
 * opening paragraphs to a ChunkedOutput's text, lets WriteTable add the rows, and returns what
 * Finish says. The other two entry points lead into it, one by making WebEntries from the
 * listing's uploads, the other by gathering the pieces in a string. The entries' texts come ready
 * as markup, while the board name, the cut-off text and the feed address are escaped here.
 */
#include "listing/web_page.h"

#include <cstdio>
#include <string_view>

#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/markup.h"
#include "common/number_text.h"
#include "common/pieces.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

using namespace std::string_view_literals;

// The page's style sheet. It holds neither < nor &, so that it reads the
// same as HTML and as XML. The cells carry no class: each column's look is
// one rule of its own (kColumns' order). Below 40em the table's rows become
// cards: each cell on a line of its own, after its column's name.
constexpr std::string_view kStyleSheet =
    "body{margin:0;background:#fbfbf7;color:#1d1d1b;"
    "font-family:system-ui,-apple-system,'Segoe UI',Roboto,'DejaVu Sans',sans-serif;"
    "line-height:1.45}\n"
    "main{max-width:72em;margin:0 auto;padding:1em}\n"
    "h1{font-size:1.6em;margin:0 0 .3em}\n"
    "p{margin:.3em 0}\n"
    "table{border-collapse:collapse;width:100%;margin-top:1em}\n"
    "caption{text-align:left;font-weight:bold;padding:.4em 0}\n"
    "th,td{text-align:left;vertical-align:top;padding:.35em .6em;border-bottom:1px solid #c9c9c0}\n"
    "th{background:#e3e9ef}\n"
    "td:nth-child(1){font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,monospace;"
    "white-space:nowrap}\n"
    "td:nth-child(2),td:nth-child(3),td:nth-child(5){text-align:right;white-space:nowrap}\n"
    "td:nth-child(6){overflow-wrap:anywhere}\n"
    ".empty{font-style:italic}\n"
    "@media (max-width:40em){\n"
    "thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}\n"
    "table,caption,tbody,tr,td{display:block}\n"
    "tr{border:1px solid #c9c9c0;border-radius:.4em;margin:0 0 .8em;padding:.4em .7em;"
    "background:#ffffff}\n"
    "td{border:0;padding:.1em 0}\n"
    "td:nth-child(n+2){text-align:left;white-space:normal}\n"
    "td::before{font-weight:bold}\n"
    "td:nth-child(1){font-size:1.15em;font-weight:bold}\n"
    "td:nth-child(2)::before{content:'Area: '}\n"
    "td:nth-child(3)::before{content:'Size: '}\n"
    "td:nth-child(4)::before{content:'Uploaded: '}\n"
    "td:nth-child(5)::before{content:'Downloads: '}\n"
    "td:nth-child(6)::before{content:'Description: '}\n"
    "}\n"
    "@media (prefers-color-scheme:dark){\n"
    "body{background:#1b1c1e;color:#e6e6e1}\n"
    "th{background:#2d3640}\n"
    "tr{background:transparent}\n"
    "th,td,tr{border-color:#45464a}\n"
    "a{color:#8cb4ff}\n"
    "}\n";

// Nothing may be fetched or run; the style sheet above is all there is.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// The columns, in the order of the style sheet's rules.
constexpr std::string_view kColumns[] = {"File",     "Area",      "Size",
                                         "Uploaded", "Downloads", "Description"};

// The text said for an upload without a date.
constexpr std::string_view kNoDate = "no date";

// "1 file" or "12,345 files".
std::string FileCount(size_t n) {
  // Just 1 takes the singular. An empty listing is worded by WriteWebPage itself, so 0 does not
  // get here.
  return WithThousands(static_cast<int64_t>(n)) + (n == 1 ? " file" : " files");
}

// Whether the address is one a browser opens as a page: http: or https:.
bool IsWebAddress(std::string_view address) {
  const std::string start = ToUpper(address.substr(0, 8));
  return start.starts_with("HTTP://") || start.starts_with("HTTPS://");
}

// The run's date as the board writes dates, and its time of day:
// "12/20/26 at 04:30 (UTC+01:00)".
std::string RunTimeText(const LocalTime& time) {
  // What is printed comes from the value TimeInRange returns, not from the one given.
  const LocalTime t = TimeInRange(time);
  char text[32];
  // The year keeps its last two digits, so 2001 shows as "01". Were the text ever longer than the
  // buffer, snprintf would cut it short rather than write past the end.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d at %02d:%02d", t.month, t.day, t.year % 100,
                t.hour, t.minute);
  return std::string(text) + " (" + UtcOffsetText(t.utc_offset_minutes) + ")";
}

// One row; with_id: the row carries the upload's id, which the feed's
// entries link to.
void AppendRow(const WebEntry& entry, bool with_id, std::string* out) {
  // The lambda changes nothing of its own, so it puts the same pieces in the same order however
  // often it is run.
  AppendPieces(out, [&](const auto& put) {
    if (with_id) {
      put("<tr id=\""sv);
      // The id goes in without escaping: its name is percent-encoded, so that an & in it already
      // stands as %26.
      put(entry.id);
      put("\"><td>"sv);
    } else {
      put("<tr><td>"sv);
    }
    // The cells must keep kColumns' order, because the style sheet aligns and labels them by
    // position: a swapped pair would show under each other's names.
    put(entry.name);
    put("</td><td>"sv);
    put(entry.area);
    put("</td><td>"sv);
    put(entry.size);
    put("</td><td>"sv);
    // WebEntries leaves iso_date empty for an upload without a date, and then the bulletin's own
    // text, such as "00/00/00", is not shown either.
    if (!entry.iso_date.empty()) {
      put("<time datetime=\""sv);
      put(entry.iso_date);
      put("\">"sv);
      put(entry.date_text);
      put("</time>"sv);
    } else {
      put(kNoDate);
    }
    put("</td><td>"sv);
    put(entry.downloads);
    put("</td><td>"sv);
    put(entry.description);
    put("</td></tr>\n"sv);
  });
}

// Appends the table and calls Pass after every whole row, so that a long listing can leave in
// pieces. The caption goes in as it is and must already be markup.
void WriteTable(const WebEntries& entries, bool with_ids, std::string_view caption,
                ChunkedOutput& output) {
  // Taken once and used across the calls of Pass, so output.text() has to stay the same string
  // throughout.
  std::string* out = &output.text();
  *out += "<table>\n<caption>";
  *out += caption;
  *out += "</caption>\n<thead>\n<tr>";
  for (std::string_view heading : kColumns) {
    *out += "<th scope=\"col\">";
    *out += heading;
    *out += "</th>";
  }
  *out += "</tr>\n</thead>\n<tbody>\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    // Further rows are pointless once output is no longer ok. The table then stays unclosed, and
    // the caller learns of it from Finish.
    if (!output.ok()) return;
    AppendRow(entries[i], with_ids, out);
    output.Pass();
  }
  *out += "</tbody>\n</table>\n";
}

}  // namespace

bool WriteWebPage(const WebListingHead& listing, const WebEntries& entries, const WebSink& sink) {
  // Blanks go before the conversion, so that a name of nothing but blanks counts as no name. Both
  // results are markup from here on; escaping the title, summary or caption again would show
  // "&amp;" to the reader.
  const std::string board = MarkupFromCp437(WithoutEndBlanks(listing.board_name));
  const std::string cutoff = MarkupFromCp437(WithoutEndBlanks(listing.cutoff_date_text));
  const bool has_cutoff = !cutoff.empty();
  const std::string title = board.empty() ? "New uploads" : "New uploads on " + board;
  const size_t count = entries.size();

  // The wording depends on the cut-off date and on whether there are uploads: 1 upload with
  // "12/06/26" gives "1 file uploaded since 12/06/26.", and none without a cut-off gives "The
  // board lists no uploads."
  std::string summary;
  std::string caption;
  if (has_cutoff) {
    summary = count == 0 ? "No files were uploaded since " + cutoff + "."
                         : FileCount(count) + " uploaded since " + cutoff + ".";
    caption = "Files uploaded since " + cutoff;
  } else {
    summary = count == 0
                  ? "The board lists no uploads."
                  : "Every upload on the board, with no cut-off date: " + FileCount(count) + ".";
    caption = "Every upload on the board";
  }
  const std::string feed = EscapeMarkup(UriFromText(listing.feed_url));

  ChunkedOutput output(sink);
  std::string& out = output.text();
  out += "<!DOCTYPE html>\n";
  out += "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n";
  out += "<head>\n<meta charset=\"utf-8\" />\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  // The policy's single quotes become &#39; here, which the browser turns back when it reads the
  // attribute.
  out += EscapeMarkup(kContentSecurityPolicy);
  out += "\" />\n";
  // FRESHET_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  out += "<meta name=\"generator\" content=\"FRESHET " FRESHET_VERSION "\" />\n";
  out += "<title>" + title + "</title>\n";
  if (!feed.empty()) {
    out += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + title + "\" href=\"" +
           feed + "\" />\n";
  }
  out += "<style>\n";
  // Not escaped: HTML does not decode references inside a style element, so the quotes of
  // content:'Area: ' would break.
  out += kStyleSheet;
  out += "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + (board.empty() ? std::string("New uploads") : board) + "</h1>\n";
  out += count == 0 ? "<p class=\"summary empty\">" : "<p class=\"summary\">";
  out += summary + "</p>\n";
  out += "<p class=\"made\">Made <time datetime=\"" + Rfc3339(listing.run_time) + "\">" +
         RunTimeText(listing.run_time) + "</time>.";
  // The test looks at the address as given. "javascript:alert(1)" is still named in the head, but
  // gets no link to click.
  if (!feed.empty() && IsWebAddress(listing.feed_url)) {
    out += " <a href=\"" + feed + "\" type=\"application/atom+xml\">Atom feed</a>";
  }
  out += "</p>\n";
  if (count > 0) WriteTable(entries, !listing.page_url.empty(), caption, output);
  out += "</main>\n</body>\n</html>\n";
  return output.Finish();
}

// The listing passes as its WebListingHead base, and the temporary entries live until the call
// returns, so the rows' views stay valid.
bool WriteWebPage(const WebListing& listing, const WebSink& sink) {
  return WriteWebPage(listing, WebEntries(listing.uploads), sink);
}

// This sink takes every piece, so the result of WriteWebPage is not looked at.
std::string RenderWebPage(const WebListing& listing) {
  std::string page;
  WriteWebPage(listing, [&page](std::string_view piece) {
    page += piece;
    return true;
  });
  return page;
}

}  // namespace freshet
