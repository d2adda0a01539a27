/*
 * Builds the feed as text and passes it to a sink piece by piece, and derives the ids that tie
 * entries to uploads. RenderAtomFeed and the WriteAtomFeed for a whole listing both end in the
 * WriteAtomFeed that takes prepared WebEntries. That one escapes the listing's own texts, puts
 * what the entries share into an EntryFrame, and calls AppendEntry for each upload.
 */
#include "listing/atom_feed.h"

#include <tuple>

#include "common/blanks.h"
#include "common/cp437.h"
#include "common/markup.h"
#include "common/pieces.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kFallbackIdStart = "urn:freshet:";

// Between the details of an upload in an entry's content.
constexpr std::string_view kDetailSeparator = " \u00B7 ";

// Neither argument is escaped here, so markup must already be valid XML content.
void AppendTextElement(std::string_view name, std::string_view markup, std::string* out) {
  *out += '<';
  *out += name;
  *out += '>';
  *out += markup;
  *out += "</"sv;
  *out += name;
  *out += ">\n"sv;
}

// What an entry writes that is the same for every entry: the start of its
// id and of its link, and its day's start time after the date.
struct EntryFrame {
  std::string id_start;    // "<id>" and the feed's address and "#"
  std::string link_start;  // the link up to its fragment; "" without one
  std::string day_start;   // "T00:00:00" and the run's offset
  std::string undated;     // the run's time, for an upload without a date
};

// Writes the entry's fields as they stand, so they must come ready as markup. The frame's id_start
// and link_start are left open, and are completed here with the same entry.id.
void AppendEntry(const WebEntry& entry, const EntryFrame& frame, std::string* out) {
  AppendPieces(out, [&](const auto& put) {
    put("<entry>\n"sv);
    put(frame.id_start);
    put(entry.id);
    put("</id>\n<title>"sv);
    put(entry.name);
    put("</title>\n<updated>"sv);
    // A date of 1994-03-05 and a day_start of "T00:00:00-05:00" join to 1994-03-05T00:00:00-05:00.
    // The undated text is a full timestamp by itself.
    if (!entry.iso_date.empty()) {
      put(entry.iso_date);
      put(frame.day_start);
    } else {
      put(frame.undated);
    }
    put("</updated>\n"sv);
    if (!frame.link_start.empty()) {
      put(frame.link_start);
      put(entry.id);
      put("\"/>\n"sv);
    }
    put("<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"sv);
    if (!entry.description.empty()) {
      put("<p>"sv);
      put(entry.description);
      put("</p>"sv);
    }
    put("<p>File area "sv);
    put(entry.area);
    put(kDetailSeparator);
    put(entry.size);
    // The size is already text, so a flag chooses the singular; the downloads below work the same
    // way.
    put(entry.one_byte ? " byte"sv : " bytes"sv);
    put(kDetailSeparator);
    if (!entry.iso_date.empty()) {
      put("uploaded "sv);
      put(entry.date_text);
    } else {
      put("no upload date"sv);
    }
    put(kDetailSeparator);
    put(entry.downloads);
    put(entry.one_download ? " download"sv : " downloads"sv);
    put("</p></div></content>\n</entry>\n"sv);
  });
}

}  // namespace

std::string AtomFeedId(const WebListingHead& listing) {
  if (listing.feed_url.empty()) {
    // The name becomes UTF-8 before it is percent-encoded, so the escapes stand for UTF-8 bytes:
    // "My Board" gives "urn:freshet:My%20Board". The result is plain text, which callers escape
    // for XML.
    return std::string(kFallbackIdStart) +
           PercentEncode(Cp437ToUtf8(WithoutEndBlanks(listing.board_name)));
  }
  return UriFromText(listing.feed_url);
}

std::string AtomEntryId(std::string_view feed_id, const WebUpload& upload) {
  // A URI has one fragment, so one that the feed's address already carries gives way to the
  // upload's.
  std::string id(WithoutFragment(feed_id));
  id += '#';
  AppendUploadId(ViewOf(upload), &id);
  return id;
}

std::vector<std::string> AtomEntryIds(const WebListing& listing) {
  const std::string start = std::string(WithoutFragment(AtomFeedId(listing))) + "#";
  // Takes the ids from WebEntries, as the feed does, so both agree where uploads would share an
  // id. They are returned as plain text, hence the unescaped start.
  const WebEntries entries(listing.uploads);
  std::vector<std::string> ids;
  ids.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) ids.push_back(start + std::string(entries[i].id));
  return ids;
}

bool WriteAtomFeed(const WebListingHead& listing, const WebEntries& entries, const WebSink& sink) {
  const std::string board = MarkupFromCp437(WithoutEndBlanks(listing.board_name));
  const std::string cutoff = MarkupFromCp437(WithoutEndBlanks(listing.cutoff_date_text));
  // Escaped because it goes into an attribute as well as an element, and an address may hold an
  // ampersand.
  const std::string feed_id = EscapeMarkup(AtomFeedId(listing));
  const LocalTime run_time = TimeInRange(listing.run_time);

  EntryFrame frame;
  // The fragment is cut before escaping, since the "#" of a numeric character reference would look
  // like the start of one.
  frame.id_start = "<id>" + EscapeMarkup(WithoutFragment(AtomFeedId(listing))) + "#";
  if (!listing.page_url.empty()) {
    frame.link_start = "<link rel=\"alternate\" href=\"" +
                       EscapeMarkup(WithoutFragment(UriFromText(listing.page_url))) + "#";
  }
  // The time part of any day's start: after "yyyy-mm-dd".
  frame.day_start = Rfc3339({1, 1, 1, 0, 0, 0, run_time.utc_offset_minutes}).substr(10);
  frame.undated = Rfc3339(run_time);

  // The feed changed last when its newest entry did; with no entry, now.
  // Every entry is at the run's offset, and an undated one at the run's time.
  std::string updated = frame.undated;
  if (entries.has_dated() && !entries.has_undated()) {
    updated = IsoDate(entries.newest_date()) + frame.day_start;
  } else if (entries.has_dated()) {
    const CivilDate& newest = entries.newest_date();
    const CivilDate run_day{run_time.year, run_time.month, run_time.day};
    // With dated and undated entries mixed, the later time wins. Comparing days is enough: for a
    // run on 5 March at 14:30, a newest upload of 5 March began at midnight and the run's time
    // stays, while one of 6 March replaces it.
    if (std::tie(newest.year, newest.month, newest.day) >
        std::tie(run_day.year, run_day.month, run_day.day)) {
      updated = IsoDate(newest) + frame.day_start;
    }
  }

  ChunkedOutput output(sink);
  std::string& out = output.text();
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n";
  out += "<id>" + feed_id + "</id>\n";
  if (!listing.feed_url.empty()) {
    out += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + feed_id + "\"/>\n";
  }
  AppendTextElement("title", board.empty() ? std::string("New uploads") : board, &out);
  AppendTextElement(
      "subtitle",
      cutoff.empty() ? std::string("Every upload on the board") : "Files uploaded since " + cutoff,
      &out);
  out += "<updated>" + updated + "</updated>\n";
  // The entries name no author of their own, so the feed gives one even when the board's name is
  // blank.
  out +=
      "<author><name>" + (board.empty() ? std::string("The sysop") : board) + "</name></author>\n";
  // The version is joined in as a string literal and not escaped, so it must hold no markup
  // characters.
  out += "<generator version=\"" FRESHET_VERSION "\">FRESHET</generator>\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    // Once the sink has refused a piece, building further entries would be wasted work; Finish
    // reports the refusal.
    if (!output.ok()) break;
    AppendEntry(entries[i], frame, &out);
    output.Pass();
  }
  out += "</feed>\n";
  return output.Finish();
}

bool WriteAtomFeed(const WebListing& listing, const WebSink& sink) {
  return WriteAtomFeed(listing, WebEntries(listing.uploads), sink);
}

std::string RenderAtomFeed(const WebListing& listing) {
  std::string feed;
  // This sink accepts every piece, so the result needs no check.
  WriteAtomFeed(listing, [&feed](std::string_view piece) {
    feed += piece;
    return true;
  });
  return feed;
}

}  // namespace freshet
