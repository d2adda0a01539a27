#include "listing/atom_feed.h"

#include <tuple>

#include "common/blanks.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

constexpr std::string_view kFallbackIdStart = "urn:freshet:";
constexpr std::string_view kEntryFragment = "#upload/";
constexpr std::string_view kUndated = "undated";

// The moment an entry stands for: the start of its upload day, or the run's
// time for an upload without a date. Every one is at the run's offset.
LocalTime EntryTime(const WebUpload& upload, const LocalTime& run_time) {
  if (!upload.has_date) return TimeInRange(run_time);
  const CivilDate date = DateInRange(upload.upload_date);
  LocalTime start;
  start.year = date.year;
  start.month = date.month;
  start.day = date.day;
  start.utc_offset_minutes = run_time.utc_offset_minutes;
  return TimeInRange(start);
}

// Whether a is later than b; both are at the same offset.
bool IsLater(const LocalTime& a, const LocalTime& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  return WithThousands(n) + " " + std::string(n == 1 ? one : many);
}

void AppendTextElement(std::string_view indent, std::string_view name, std::string_view markup,
                       std::string* out) {
  *out += indent;
  *out += '<';
  *out += name;
  *out += " type=\"text\">";
  *out += markup;
  *out += "</";
  *out += name;
  *out += ">\n";
}

void AppendEntry(const WebUpload& upload, const std::string& id, const LocalTime& run_time,
                 std::string* out) {
  const std::string description = MarkupFromCp437(upload.description);
  *out += "  <entry>\n    <id>";
  *out += EscapeMarkup(id);
  *out += "</id>\n";
  AppendTextElement("    ", "title", MarkupFromCp437(upload.name), out);
  *out += "    <updated>";
  *out += Rfc3339(EntryTime(upload, run_time));
  *out += "</updated>\n";
  AppendTextElement("    ", "summary", description, out);
  *out += "    <content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">";
  if (!description.empty()) {
    *out += "<p>";
    *out += description;
    *out += "</p>";
  }
  *out += "<ul><li>File area: ";
  *out += WithThousands(upload.area);
  *out += "</li><li>Size: ";
  *out += Plural(upload.size, "byte", "bytes");
  *out += "</li><li>Uploaded: ";
  if (upload.has_date) {
    AppendMarkupFromCp437(upload.upload_date_text, out);
  } else {
    *out += "no date";
  }
  *out += "</li><li>Downloads: ";
  *out += WithThousands(upload.downloads);
  *out += "</li></ul></div></content>\n  </entry>\n";
}

}  // namespace

std::string AtomFeedId(const WebListing& listing) {
  if (listing.feed_url.empty()) {
    return std::string(kFallbackIdStart) +
           PercentEncode(Cp437ToUtf8(TrimBlanks(listing.board_name)));
  }
  return UriFromText(listing.feed_url);
}

std::string AtomEntryId(std::string_view feed_id, const WebUpload& upload) {
  std::string id(WithoutFragment(feed_id));
  id += kEntryFragment;
  id += std::to_string(upload.area);
  id += '/';
  id += PercentEncode(Cp437ToUtf8(upload.name));
  id += '/';
  id += upload.has_date ? IsoDate(upload.upload_date) : std::string(kUndated);
  return id;
}

std::string AtomEntryIdMaker::Next(const WebUpload& upload) {
  std::string id = AtomEntryId(feed_id_, upload);
  // A told-apart id has one piece more than any plain one (a name is
  // percent-encoded, so it holds no "/"), so it can never be another
  // upload's plain id.
  const int times = ++seen_[id];
  if (times > 1) {
    id += '/';
    id += std::to_string(times);
  }
  return id;
}

std::vector<std::string> AtomEntryIds(const WebListing& listing) {
  AtomEntryIdMaker ids(AtomFeedId(listing));
  std::vector<std::string> out;
  out.reserve(listing.uploads.size());
  for (const WebUpload& upload : listing.uploads) out.push_back(ids.Next(upload));
  return out;
}

bool WriteAtomFeed(const WebListing& listing, const WebSink& sink) {
  const std::string board = MarkupFromCp437(TrimBlanks(listing.board_name));
  const std::string cutoff = MarkupFromCp437(TrimBlanks(listing.cutoff_date_text));
  const std::string feed_id = AtomFeedId(listing);
  AtomEntryIdMaker ids(feed_id);

  // The feed changed last when its newest entry did; with no entry, now.
  LocalTime updated = TimeInRange(listing.run_time);
  if (!listing.uploads.empty()) {
    updated = EntryTime(listing.uploads[0], listing.run_time);
    for (const WebUpload& upload : listing.uploads) {
      const LocalTime time = EntryTime(upload, listing.run_time);
      if (IsLater(time, updated)) updated = time;
    }
  }

  ChunkedOutput output(sink);
  std::string& out = output.text();
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n";
  out += "  <id>" + EscapeMarkup(feed_id) + "</id>\n";
  if (!listing.feed_url.empty()) {
    out += "  <link rel=\"self\" type=\"application/atom+xml\" href=\"" + EscapeMarkup(feed_id) +
           "\"/>\n";
  }
  AppendTextElement("  ", "title", board.empty() ? std::string("New uploads") : board, &out);
  AppendTextElement(
      "  ", "subtitle",
      cutoff.empty() ? std::string("Every upload on the board") : "Files uploaded since " + cutoff,
      &out);
  out += "  <updated>" + Rfc3339(updated) + "</updated>\n";
  out += "  <author><name>" + (board.empty() ? std::string("The sysop") : board) +
         "</name></author>\n";
  out += "  <generator version=\"" FRESHET_VERSION "\">FRESHET</generator>\n";
  for (const WebUpload& upload : listing.uploads) {
    if (!output.ok()) break;
    AppendEntry(upload, ids.Next(upload), listing.run_time, &out);
    output.Pass();
  }
  out += "</feed>\n";
  return output.Finish();
}

std::string RenderAtomFeed(const WebListing& listing) {
  std::string feed;
  WriteAtomFeed(listing, [&feed](std::string_view piece) {
    feed += piece;
    return true;
  });
  return feed;
}

}  // namespace freshet
