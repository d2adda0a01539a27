// The uploads that the bulletins list, as an Atom 1.0 feed (RFC 4287) in
// UTF-8.
//
// The feed's id and its self link are the feed's address (WebListing's
// feed_url, made a valid URI). Its title and author are the board's name, its
// updated time the newest entry's. Each upload is one entry, in the
// listing's order: its title is the file name, its summary the description,
// its content the description with the file area, size, upload date and
// downloads, and its updated time the start of its upload day at the run's
// offset from UTC (an upload without a date takes the time of the run).
//
// An entry's id stays the same from run to run for as long as the upload is
// listed, so that a feed reader shows each upload once: it is the feed's
// address with the fragment "#upload/AREA/NAME/DAY" (the name percent-
// encoded, the day as yyyy-mm-dd or "undated"). Uploads of the same name in
// the same area on the same day would share that id, and a reader would take
// them for one entry, so the second of them in the listing gets "/2" after
// it, the third "/3", and so on.
#ifndef FRESHET_LISTING_ATOM_FEED_H_
#define FRESHET_LISTING_ATOM_FEED_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "listing/chunked_output.h"
#include "listing/web_listing.h"

namespace freshet {

// The feed's id: its address as a URI. The run always gives an address;
// without one the id is "urn:freshet:" and the board's name, percent-encoded,
// and the feed has no self link.
std::string AtomFeedId(const WebListing& listing);

// The id of an upload's entry in the feed of that id, before uploads that
// share it are told apart.
std::string AtomEntryId(std::string_view feed_id, const WebUpload& upload);

// Gives the entries' ids one after the other, in the listing's order, all
// different: an upload whose id an earlier one has already taken gets "/2",
// "/3", ... after it.
class AtomEntryIdMaker {
 public:
  // For about `expected` uploads.
  AtomEntryIdMaker(std::string_view feed_id, size_t expected);
  // The next upload's id; it stays as it is until the next call.
  const std::string& Next(const WebUpload& upload);

 private:
  // The feed's address without its fragment, and "#upload/".
  std::string start_;
  std::string id_;
  // How often each id has come so far.
  std::unordered_map<std::string, int> seen_;
};

// The ids of the listing's entries, in its order.
std::vector<std::string> AtomEntryIds(const WebListing& listing);

// The whole feed document.
std::string RenderAtomFeed(const WebListing& listing);

// The same document handed to sink in pieces of about 64 KiB, so that it
// never lies whole in memory; false when the sink refused a piece (then
// nothing more was handed to it).
bool WriteAtomFeed(const WebListing& listing, const WebSink& sink);

}  // namespace freshet

#endif  // FRESHET_LISTING_ATOM_FEED_H_
