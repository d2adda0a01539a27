// What the web page and the Atom feed are made from: the board, the time of
// the run and the uploads that the bulletins list, in the bulletins' order.
// Texts from the board are in code page 437, as stored; the renderers turn
// them into UTF-8 glyphs and escape them.
#ifndef FRESHET_LISTING_WEB_LISTING_H_
#define FRESHET_LISTING_WEB_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/civil_date.h"
#include "common/local_time.h"

namespace freshet {

struct WebUpload {
  std::string name;  // CP437, as stored, trailing blanks removed
  int32_t area = 0;  // the file area number
  int64_t size = 0;  // bytes, as the record holds them (may be negative)
  CivilDate upload_date;
  std::string upload_date_text;  // mm/dd/yy as the bulletin shows it ("00/00/00": none)
  bool has_date = true;          // false: the record has no upload date to show
  int64_t downloads = 0;
  std::string description;  // CP437, one text, trailing blanks removed
};

// What the page and the feed say besides the uploads.
struct WebListingHead {
  std::string board_name;        // CP437
  std::string cutoff_date_text;  // mm/dd/yy; empty when every upload is listed
  LocalTime run_time;
  // The address the feed is published at: the feed's id and its self link,
  // and the base of every entry's id. The page links to it when it is set.
  std::string feed_url;
  // The address the page is published at: when it is set, each row of the
  // page has an id, and the feed's entry of the same upload links to it.
  std::string page_url;
};

struct WebListing : WebListingHead {
  std::vector<WebUpload> uploads;
};

}  // namespace freshet

#endif  // FRESHET_LISTING_WEB_LISTING_H_
