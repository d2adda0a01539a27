/*
 * Turns a listing of uploads into an Atom document and makes the ids its entries carry.
 * WriteAtomFeed first settles the head, including the newest entry's time, then appends one entry
 * per upload to a ChunkedOutput's buffer, which hands the text to the sink in pieces.
 * RenderAtomFeed takes the same path with a sink that gathers the pieces in one string. The
 * numbering of repeated ids depends on the uploads before them, so an AtomEntryIdMaker has to be
 * given the uploads once each and in listing order.
 */
#include "listing/atom_feed.h"

#include <tuple>

#include "common/blanks.h"
#include "common/cp437.h"
#include "common/number_text.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kFallbackIdStart = "urn:freshet:";
constexpr std::string_view kEntryFragment = "#upload/";
constexpr std::string_view kUndated = "undated";

// The moment an entry stands for: the start of its upload day, or the run's
// time for an upload without a date. Every one is at the run's offset.
LocalTime EntryTime(const WebUpload& upload, const LocalTime& run_time) {
  if (!upload.has_date) return TimeInRange(run_time);
  const CivilDate date = DateInRange(upload.upload_date);
  // Only the day and the offset are set, so the time of day stays at midnight: an upload of
  // 2026-12-19 in a run at UTC+01:00 gives 2026-12-19T00:00:00+01:00.
  LocalTime start;
  start.year = date.year;
  start.month = date.month;
  start.day = date.day;
  start.utc_offset_minutes = run_time.utc_offset_minutes;
  return TimeInRange(start);
}

// Whether a is later than b; both are at the same offset.
bool IsLater(const LocalTime& a, const LocalTime& b) {
  // The tuples compare from the year down, so a field counts only when those before it are equal.
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

// The markup goes in as it is, so the caller must have escaped it; escaping again would turn
// "&amp;" into "&amp;amp;".
void AppendTextElement(std::string_view indent, std::string_view name, std::string_view markup,
                       std::string* out) {
  *out += indent;
  *out += '<';
  *out += name;
  *out += " type=\"text\">"sv;
  *out += markup;
  *out += "</"sv;
  *out += name;
  *out += ">\n"sv;
}

// What follows "#upload/" in an entry's id: AREA/NAME/DAY.
void AppendEntryIdPath(const WebUpload& upload, std::string* id) {
  *id += std::to_string(upload.area);
  *id += '/';
  AppendPercentEncodedGlyphs(upload.name, id);
  *id += '/';
  if (upload.has_date) {
    AppendIsoDate(upload.upload_date, id);
  } else {
    *id += kUndated;
  }
}

// One entry; description is room for the description's markup.
void AppendEntry(const WebUpload& upload, std::string_view id, const LocalTime& run_time,
                 std::string* description, std::string* out) {
  // The description is converted once, as both the summary and the content use it. An empty one
  // still gets a summary element, but no paragraph.
  description->clear();
  AppendMarkupFromCp437(upload.description, description);
  *out += "  <entry>\n    <id>"sv;
  AppendEscapedMarkup(id, out);
  *out += "</id>\n    <title type=\"text\">"sv;
  AppendMarkupFromCp437(upload.name, out);
  *out += "</title>\n    <updated>"sv;
  AppendRfc3339(EntryTime(upload, run_time), out);
  *out += "</updated>\n"sv;
  AppendTextElement("    ", "summary", *description, out);
  *out += "    <content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"sv;
  if (!description->empty()) {
    *out += "<p>"sv;
    *out += *description;
    *out += "</p>"sv;
  }
  *out += "<ul><li>File area: "sv;
  AppendWithThousands(upload.area, out);
  *out += "</li><li>Size: "sv;
  AppendWithThousands(upload.size, out);
  *out += upload.size == 1 ? " byte"sv : " bytes"sv;
  *out += "</li><li>Uploaded: "sv;
  // The reader sees the date as the listing's text has it, while the id and the updated time come
  // from upload_date.
  if (upload.has_date) {
    AppendMarkupFromCp437(upload.upload_date_text, out);
  } else {
    *out += "no date"sv;
  }
  *out += "</li><li>Downloads: "sv;
  AppendWithThousands(upload.downloads, out);
  *out += "</li></ul></div></content>\n  </entry>\n"sv;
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
  // A URI can have only one fragment, so one already in the address has to go before "#upload/" is
  // added.
  std::string id(WithoutFragment(feed_id));
  id += kEntryFragment;
  AppendEntryIdPath(upload, &id);
  return id;
}

AtomEntryIdMaker::AtomEntryIdMaker(std::string_view feed_id, size_t expected)
    : start_(WithoutFragment(feed_id)) {
  start_ += kEntryFragment;
  seen_.reserve(expected);
}

const std::string& AtomEntryIdMaker::Next(const WebUpload& upload) {
  id_ = start_;
  AppendEntryIdPath(upload, &id_);
  // A told-apart id has one piece more than any plain one (a name is
  // percent-encoded, so it holds no "/"), so it can never be another
  // upload's plain id.
  const int times = ++seen_[id_];
  // The count is kept under the plain id, before a number is added, so three equal uploads count
  // 1, 2, 3 and end in nothing, "/2" and "/3".
  if (times > 1) {
    id_ += '/';
    id_ += std::to_string(times);
  }
  return id_;
}

std::vector<std::string> AtomEntryIds(const WebListing& listing) {
  AtomEntryIdMaker ids(AtomFeedId(listing), listing.uploads.size());
  std::vector<std::string> out;
  out.reserve(listing.uploads.size());
  for (const WebUpload& upload : listing.uploads) out.push_back(ids.Next(upload));
  return out;
}

bool WriteAtomFeed(const WebListing& listing, const WebSink& sink) {
  const std::string board = MarkupFromCp437(TrimBlanks(listing.board_name));
  const std::string cutoff = MarkupFromCp437(TrimBlanks(listing.cutoff_date_text));
  const std::string feed_id = AtomFeedId(listing);
  AtomEntryIdMaker ids(feed_id, listing.uploads.size());
  std::string description;

  // The feed changed last when its newest entry did; with no entry, now.
  LocalTime updated = TimeInRange(listing.run_time);
  if (!listing.uploads.empty()) {
    // The search starts from an entry and not from the run's time, which would otherwise win over
    // older uploads.
    updated = EntryTime(listing.uploads[0], listing.run_time);
    for (const WebUpload& upload : listing.uploads) {
      const LocalTime time = EntryTime(upload, listing.run_time);
      if (IsLater(time, updated)) updated = time;
    }
  }

  ChunkedOutput output(sink);
  // This is the output's own buffer: Pass() may empty it, but the reference stays good.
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
    // After a refused piece no more entries are rendered. The closing tag is still appended, but
    // Flush drops it.
    if (!output.ok()) break;
    AppendEntry(upload, ids.Next(upload), listing.run_time, &description, &out);
    output.Pass();
  }
  out += "</feed>\n";
  return output.Finish();
}

std::string RenderAtomFeed(const WebListing& listing) {
  std::string feed;
  // This sink takes every piece, so the result needs no check.
  WriteAtomFeed(listing, [&feed](std::string_view piece) {
    feed += piece;
    return true;
  });
  return feed;
}

}  // namespace freshet
