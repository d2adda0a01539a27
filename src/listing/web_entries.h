// The uploads as the web page and the Atom feed show them, each piece of text
// made once for both documents: the name and the description as escaped
// glyphs, the numbers grouped by commas, the upload date as yyyy-mm-dd, and
// the id that names the upload in both.
//
// The id stays the same from run to run for as long as the upload is listed,
// so that a feed reader shows each upload once: "upload/AREA/NAME/DAY" (the
// name's glyphs percent-encoded, the day as yyyy-mm-dd or "undated"). Uploads
// of the same name in the same area on the same day would share it, so the
// second of them in the listing gets "/2" after it, the third "/3", and so
// on. It is the fragment of the feed entry's id and of its link to the page,
// and the id of the page's row.
//
// Every piece lies in one text that grows as uploads are added, so that a
// listing of any length costs a few allocations, not a few per upload.
#ifndef FRESHET_LISTING_WEB_ENTRIES_H_
#define FRESHET_LISTING_WEB_ENTRIES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/civil_date.h"
#include "listing/web_listing.h"

namespace freshet {

// One upload as it is added: its texts (code page 437, trailing blanks
// removed) and its numbers.
struct UploadView {
  std::string_view name;
  std::string_view upload_date_text;  // mm/dd/yy as the bulletin shows it
  std::string_view description;
  int32_t area = 0;
  int64_t size = 0;
  bool has_date = false;
  CivilDate upload_date;  // when has_date
  int64_t downloads = 0;
};

// The view of a WebUpload.
UploadView ViewOf(const WebUpload& upload);

// One upload's pieces, as both documents write them. The texts stay valid
// until the next upload is added.
struct WebEntry {
  std::string_view name;         // escaped glyphs
  std::string_view description;  // escaped glyphs
  std::string_view date_text;    // escaped glyphs: mm/dd/yy
  std::string_view area;         // grouped: "1,234"
  std::string_view size;
  std::string_view downloads;
  std::string_view iso_date;  // yyyy-mm-dd; empty without a date
  std::string_view id;        // upload/AREA/NAME/DAY, told apart
  bool one_byte = false;      // the size is 1
  bool one_download = false;  // the downloads are 1
};

// The id of one upload, before uploads that share it are told apart,
// appended to out.
void AppendUploadId(const UploadView& upload, std::string* out);

class WebEntries {
 public:
  WebEntries() = default;
  // The uploads of a listing, in its order.
  explicit WebEntries(const std::vector<WebUpload>& uploads);

  // Room for about this many uploads.
  void Reserve(size_t uploads);
  void Add(const UploadView& upload);

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  WebEntry operator[](size_t i) const;

  // The newest upload date among the uploads, and whether one has no date;
  // newest_date() is meaningful only when has_dated().
  bool has_dated() const { return has_dated_; }
  const CivilDate& newest_date() const { return newest_date_; }
  bool has_undated() const { return has_undated_; }

 private:
  // The pieces of an upload, in the order they lie in text_.
  enum Piece { kName, kDescription, kDateText, kArea, kSize, kDownloads, kIsoDate, kId, kPieces };
  struct Ends {
    std::array<uint32_t, kPieces> at;  // where each piece ends in text_
    bool one_byte;
    bool one_download;
  };
  // The uploads seen with one id (before the count is added): the id's
  // hash, the first of them, and how many there are so far.
  struct IdSlot {
    uint64_t hash = 0;
    uint32_t first = 0;  // upload number + 1; 0: a free slot
    uint32_t count = 0;
  };

  std::string_view PieceOf(size_t i, Piece piece) const;
  // How many uploads so far, this one included, have the id that ends
  // text_ from id_start on.
  uint32_t CountId(uint64_t hash, size_t id_start);
  // Puts the ids seen into a table of this many slots (a power of two).
  void SpreadIds(size_t slots);
  // An upload's date as it is shown: within the calendar's range, and as
  // yyyy-mm-dd. The uploads of a listing fall on a few days, so each day's
  // is kept once worked out.
  struct ShownDate {
    CivilDate given;
    CivilDate date;
    std::string iso;  // empty: a free slot
  };
  const ShownDate& Shown(const CivilDate& given);

  std::string text_;
  std::vector<Ends> ends_;
  std::vector<IdSlot> id_slots_;           // open addressing, a power of two long
  size_t ids_ = 0;                         // slots in use
  std::array<ShownDate, 32> shown_dates_;  // by the day and month
  bool has_dated_ = false;
  CivilDate newest_date_;
  bool has_undated_ = false;
};

}  // namespace freshet

#endif  // FRESHET_LISTING_WEB_ENTRIES_H_
