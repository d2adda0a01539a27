// The uploads that the bulletins list, as an Atom 1.0 feed (RFC 4287) in
// UTF-8.
//
// The feed's id and its self link are the feed's address (WebListing's
// feed_url, made a valid URI). Its title and author are the board's name, its
// updated time the newest entry's. Each upload is one entry, in the
// listing's order: its title is the file name, its content the description
// with the file area, size, upload date and downloads, and its updated time
// the start of its upload day at the run's offset from UTC (an upload without
// a date takes the time of the run). With the page's address (page_url), the
// entry links to its upload's row of the page.
//
// An entry's id stays the same from run to run for as long as the upload is
// listed, so that a feed reader shows each upload once: it is the feed's
// address with the upload's id as the fragment ("#upload/AREA/NAME/DAY",
// listing/web_entries.h), and its link is the page's address with the same
// fragment.
#ifndef FRESHET_LISTING_ATOM_FEED_H_
#define FRESHET_LISTING_ATOM_FEED_H_

#include <string>
#include <string_view>
#include <vector>

#include "listing/chunked_output.h"
#include "listing/web_entries.h"
#include "listing/web_listing.h"

namespace freshet {

// The feed's id: its address as a URI. The run always gives an address;
// without one the id is "urn:freshet:" and the board's name, percent-encoded,
// and the feed has no self link.
std::string AtomFeedId(const WebListingHead& listing);

// The id of an upload's entry in the feed of that id, before uploads that
// share it are told apart.
std::string AtomEntryId(std::string_view feed_id, const WebUpload& upload);

// The ids of the listing's entries, in its order.
std::vector<std::string> AtomEntryIds(const WebListing& listing);

// The whole feed document.
std::string RenderAtomFeed(const WebListing& listing);

// The same document handed to sink in pieces of about 64 KiB, so that it
// never lies whole in memory; false when the sink refused a piece (then
// nothing more was handed to it).
bool WriteAtomFeed(const WebListing& listing, const WebSink& sink);
// The same, of the uploads made ready for the page and the feed.
bool WriteAtomFeed(const WebListingHead& listing, const WebEntries& entries, const WebSink& sink);

}  // namespace freshet

#endif  // FRESHET_LISTING_ATOM_FEED_H_
