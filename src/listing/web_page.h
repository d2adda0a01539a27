// The uploads that the bulletins list, as one web page.
//
// The page is one self-contained HTML file in UTF-8: its style sheet is in
// the page, and it has no script and nothing to fetch (its content security
// policy forbids both). It is written as well-formed XML too, so that XML
// tools read it as browsers do. It shows the board's name, the cut-off date
// (or that every upload is listed), how many uploads there are and when the
// page was made, then one table row per upload: file name, file area, size,
// upload date (mm/dd/yy, as the bulletin has it), downloads and description.
// On a narrow screen every row becomes a card of labelled lines. When the
// listing has a feed address, the page names it as its Atom feed; when it has
// the page's own address, each row has its upload's id (listing/web_entries.h),
// which the feed's entries link to.
#ifndef FRESHET_LISTING_WEB_PAGE_H_
#define FRESHET_LISTING_WEB_PAGE_H_

#include <string>

#include "listing/chunked_output.h"
#include "listing/web_entries.h"
#include "listing/web_listing.h"

namespace freshet {

// The whole HTML document.
std::string RenderWebPage(const WebListing& listing);

// The same document handed to sink in pieces of about 64 KiB, so that it
// never lies whole in memory; false when the sink refused a piece (then
// nothing more was handed to it).
bool WriteWebPage(const WebListing& listing, const WebSink& sink);
// The same, of the uploads made ready for the page and the feed.
bool WriteWebPage(const WebListingHead& listing, const WebEntries& entries, const WebSink& sink);

}  // namespace freshet

#endif  // FRESHET_LISTING_WEB_PAGE_H_
