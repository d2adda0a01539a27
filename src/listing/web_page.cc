/*
 * Builds the HTML document for a listing by appending to the text of a ChunkedOutput. WriteWebPage
 * first prepares the title, summary, caption and feed address in escaped form, then writes the
 * head, the opening paragraphs and, when there are uploads, the table. WriteTable offers the text
 * to the sink after each row, so that a long listing leaves in pieces. Texts of the board go
 * through the CP437 escaper on their way in, while headings, class names and numbers are appended
 * as they are. RenderWebPage takes the same path with a sink that collects the pieces in a string.
 */
#include "listing/web_page.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/number_text.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

using namespace std::string_view_literals;

// The page's style sheet. It holds neither < nor &, so that it reads the
// same as HTML and as XML. Below 40em the table's rows become cards: each
// cell on a line of its own, after its column's name.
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
    ".name{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,monospace;"
    "white-space:nowrap}\n"
    ".number{text-align:right;white-space:nowrap}\n"
    ".description{overflow-wrap:anywhere}\n"
    ".empty{font-style:italic}\n"
    "@media (max-width:40em){\n"
    "thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}\n"
    "table,caption,tbody,tr,td{display:block}\n"
    "tr{border:1px solid #c9c9c0;border-radius:.4em;margin:0 0 .8em;padding:.4em .7em;"
    "background:#ffffff}\n"
    "td,.number{border:0;padding:.1em 0;text-align:left;white-space:normal}\n"
    "td::before{content:attr(data-label) ': ';font-weight:bold}\n"
    "td.name{font-size:1.15em;font-weight:bold}\n"
    "td.name::before{content:none}\n"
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

// Both texts are put into the markup without escaping, so they must hold no quotes, ampersands or
// angle brackets.
struct Column {
  std::string_view heading;
  std::string_view cell_class;  // "" for none
};
// The order here, in ColumnIndex and in the cells that AppendRow writes must stay the same;
// otherwise cells land under the wrong heading.
constexpr Column kColumns[] = {
    {"File", "name"}, {"Area", "number"},      {"Size", "number"},
    {"Uploaded", ""}, {"Downloads", "number"}, {"Description", "description"},
};
// Each value is the position of its column in kColumns. CellStart uses it as an index without a
// check.
enum ColumnIndex { kFile, kArea, kSize, kUploaded, kDownloads, kDescription };

// The text said for an upload without a date.
constexpr std::string_view kNoDate = "no date";

// "1 file" or "12,345 files".
std::string FileCount(size_t n) {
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
  // Clamping first keeps every field at two digits, so the text always fits: "12/20/26 at 04:30"
  // takes 17 of the 32 bytes.
  const LocalTime t = TimeInRange(time);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d at %02d:%02d", t.month, t.day, t.year % 100,
                t.hour, t.minute);
  return std::string(text) + " (" + UtcOffsetText(t.utc_offset_minutes) + ")";
}

// Each column's cell start tag: its class, and its column's name for the
// narrow layout, made once from kColumns.
const std::string& CellStart(ColumnIndex column) {
  // Built on the first call and unchanged afterwards, so the returned reference stays good for the
  // rest of the run.
  static const std::array<std::string, std::size(kColumns)> kStarts = [] {
    std::array<std::string, std::size(kColumns)> starts;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
      std::string& start = starts[i];
      start = "<td";
      // The date column has no class; its cells get no class attribute rather than an empty one.
      if (!kColumns[i].cell_class.empty()) {
        start += " class=\"";
        start += kColumns[i].cell_class;
        start += '"';
      }
      // The narrow layout hides the header row and shows this attribute before the cell's text
      // instead.
      start += " data-label=\"";
      start += kColumns[i].heading;
      start += "\">";
    }
    return starts;
  }();
  return kStarts[column];
}
constexpr std::string_view kCellEnd = "</td>\n";

// Keeps the sign of a negative number, so a size of -1234 is shown as -1,234.
void AppendNumberCell(ColumnIndex column, int64_t n, std::string* out) {
  *out += CellStart(column);
  AppendWithThousands(n, out);
  *out += kCellEnd;
}

void AppendRow(const WebUpload& upload, std::string* out) {
  *out += "<tr>\n"sv;
  *out += CellStart(kFile);
  AppendMarkupFromCp437(upload.name, out);
  *out += kCellEnd;
  AppendNumberCell(kArea, upload.area, out);
  AppendNumberCell(kSize, upload.size, out);
  *out += CellStart(kUploaded);
  // The flag alone decides: without a date, neither upload_date nor a text such as "00/00/00"
  // reaches the page.
  if (upload.has_date) {
    *out += "<time datetime=\""sv;
    // The machine-readable date comes from upload_date, clamped to a real day, while the visible
    // text is the bulletin's own. The two are not compared.
    AppendIsoDate(upload.upload_date, out);
    *out += "\">"sv;
    AppendMarkupFromCp437(upload.upload_date_text, out);
    *out += "</time>"sv;
  } else {
    *out += kNoDate;
  }
  *out += kCellEnd;
  AppendNumberCell(kDownloads, upload.downloads, out);
  *out += CellStart(kDescription);
  AppendMarkupFromCp437(upload.description, out);
  *out += kCellEnd;
  *out += "</tr>\n"sv;
}

// The caption must be escaped already, as it is appended unchanged.
void WriteTable(const WebListing& listing, std::string_view caption, ChunkedOutput& output) {
  std::string* out = &output.text();
  *out += "<table>\n<caption>";
  *out += caption;
  *out += "</caption>\n<thead>\n<tr>";
  for (const Column& column : kColumns) {
    *out += "<th scope=\"col\">";
    *out += column.heading;
    *out += "</th>";
  }
  *out += "</tr>\n</thead>\n<tbody>\n";
  for (const WebUpload& upload : listing.uploads) {
    // Once the sink has refused a piece, building more rows is wasted work. The table stays
    // unclosed, and WriteWebPage reports the failure through Finish.
    if (!output.ok()) return;
    AppendRow(upload, out);
    output.Pass();
  }
  *out += "</tbody>\n</table>\n";
}

}  // namespace

bool WriteWebPage(const WebListing& listing, const WebSink& sink) {
  // Trimmed before the test for emptiness, so a name of blanks only counts as none and the title
  // is plain "New uploads".
  const std::string board = MarkupFromCp437(TrimBlanks(listing.board_name));
  const bool has_cutoff = !TrimBlanks(listing.cutoff_date_text).empty();
  const std::string cutoff = MarkupFromCp437(TrimBlanks(listing.cutoff_date_text));
  const std::string title = board.empty() ? "New uploads" : "New uploads on " + board;
  const size_t count = listing.uploads.size();

  std::string summary;
  std::string caption;
  // All parts joined here are fixed words, digits or escaped text, so summary and caption go into
  // the page without further escaping.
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
  // The order matters: as a URI first, a "<" becomes %3C. Escaped first, it would turn into an
  // entity that the URI step leaves alone, and readers would get the bare "<" back. An empty
  // address stays empty, which leaves out both links below.
  const std::string feed = EscapeMarkup(UriFromText(listing.feed_url));

  ChunkedOutput output(sink);
  std::string& out = output.text();
  out += "<!DOCTYPE html>\n";
  out += "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n";
  out += "<head>\n<meta charset=\"utf-8\" />\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  out += EscapeMarkup(kContentSecurityPolicy);
  out += "\" />\n";
  // The version is joined by the compiler to its neighbours, so FRESHET_VERSION must be a string
  // literal.
  out += "<meta name=\"generator\" content=\"FRESHET " FRESHET_VERSION "\" />\n";
  out += "<title>" + title + "</title>\n";
  if (!feed.empty()) {
    out += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + title + "\" href=\"" +
           feed + "\" />\n";
  }
  out += "<style>\n";
  // Not escaped, since HTML does not decode entities inside a style element; an escaped quote
  // would break the rule it stands in.
  out += kStyleSheet;
  out += "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + (board.empty() ? std::string("New uploads") : board) + "</h1>\n";
  out += count == 0 ? "<p class=\"summary empty\">" : "<p class=\"summary\">";
  out += summary + "</p>\n";
  out += "<p class=\"made\">Made <time datetime=\"" + Rfc3339(listing.run_time) + "\">" +
         RunTimeText(listing.run_time) + "</time>.";
  // The head names any feed address, but only a web address becomes a link to click. A
  // "javascript:" address would otherwise run when clicked.
  if (!feed.empty() && IsWebAddress(listing.feed_url)) {
    out += " <a href=\"" + feed + "\" type=\"application/atom+xml\">Atom feed</a>";
  }
  out += "</p>\n";
  if (count > 0) WriteTable(listing, caption, output);
  out += "</main>\n</body>\n</html>\n";
  return output.Finish();
}

std::string RenderWebPage(const WebListing& listing) {
  std::string page;
  // This sink accepts every piece, so the result has nothing to tell.
  WriteWebPage(listing, [&page](std::string_view piece) {
    page += piece;
    return true;
  });
  return page;
}

}  // namespace freshet
