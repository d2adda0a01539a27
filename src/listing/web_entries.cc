#include "listing/web_entries.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "common/markup.h"
#include "common/number_text.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

constexpr std::string_view kIdStart = "upload/";
constexpr std::string_view kUndated = "undated";

// What an upload's id is made of, as one number: FNV-1a over the name's
// bytes, the area and the day. Equal ids give equal numbers; the rare equal
// number of two ids is told apart by comparing the ids.
uint64_t IdHash(const UploadView& upload, const CivilDate& date) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037u;
  constexpr uint64_t kPrime = 1099511628211u;
  uint64_t hash = kOffsetBasis;
  auto mix = [&hash](uint64_t byte) { hash = (hash ^ byte) * kPrime; };
  for (char ch : upload.name) mix(static_cast<unsigned char>(ch));
  const uint32_t area = static_cast<uint32_t>(upload.area);
  for (int shift = 0; shift < 32; shift += 8) mix((area >> shift) & 0xFF);
  const uint32_t day =
      upload.has_date ? static_cast<uint32_t>(date.year * 10000 + date.month * 100 + date.day) : 0;
  for (int shift = 0; shift < 32; shift += 8) mix((day >> shift) & 0xFF);
  return hash;
}

// n in plain decimal, as ids have numbers.
void AppendDecimal(int64_t n, std::string* out) {
  char digits[24];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, n);
  out->append(digits, written.ptr);
}

// The id of an upload whose date is iso_date (yyyy-mm-dd; "" for none).
void AppendId(const UploadView& upload, std::string_view iso_date, std::string* out) {
  *out += kIdStart;
  AppendDecimal(upload.area, out);
  *out += '/';
  AppendPercentEncodedGlyphs(upload.name, out);
  *out += '/';
  *out += iso_date.empty() ? kUndated : iso_date;
}

}  // namespace

UploadView ViewOf(const WebUpload& upload) {
  UploadView view;
  view.name = upload.name;
  view.upload_date_text = upload.upload_date_text;
  view.description = upload.description;
  view.area = upload.area;
  view.size = upload.size;
  view.has_date = upload.has_date;
  view.upload_date = upload.upload_date;
  view.downloads = upload.downloads;
  return view;
}

void AppendUploadId(const UploadView& upload, std::string* out) {
  AppendId(upload, upload.has_date ? IsoDate(upload.upload_date) : "", out);
}

WebEntries::WebEntries(const std::vector<WebUpload>& uploads) {
  Reserve(uploads.size());
  for (const WebUpload& upload : uploads) Add(ViewOf(upload));
}

void WebEntries::Reserve(size_t uploads) {
  ends_.reserve(uploads);
  // About what an upload's pieces take on a board: a name, a line of
  // description, the numbers, the date twice and the id.
  text_.reserve(uploads * 160);
  size_t slots = 16;
  while (slots < 2 * uploads) slots *= 2;
  if (slots > id_slots_.size()) SpreadIds(slots);
}

void WebEntries::SpreadIds(size_t slots) {
  std::vector<IdSlot> old = std::move(id_slots_);
  id_slots_.assign(slots, IdSlot());
  const size_t mask = slots - 1;
  for (const IdSlot& slot : old) {
    if (slot.first == 0) continue;
    size_t at = slot.hash & mask;
    while (id_slots_[at].first != 0) at = (at + 1) & mask;
    id_slots_[at] = slot;
  }
}

uint32_t WebEntries::CountId(uint64_t hash, size_t id_start) {
  // At most half the slots in use, so that a free one is always near.
  if (2 * (ids_ + 1) > id_slots_.size()) SpreadIds(std::max<size_t>(16, 2 * id_slots_.size()));
  const std::string_view id = std::string_view(text_).substr(id_start);
  const size_t mask = id_slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    IdSlot& slot = id_slots_[at];
    if (slot.first == 0) {
      slot = {hash, static_cast<uint32_t>(ends_.size() + 1), 1};
      ++ids_;
      return 1;
    }
    // The first upload of an id has it as it is.
    if (slot.hash == hash && PieceOf(slot.first - 1, kId) == id) return ++slot.count;
  }
}

void WebEntries::Add(const UploadView& upload) {
  Ends ends{};
  auto end = [&](Piece piece) { ends.at[piece] = static_cast<uint32_t>(text_.size()); };
  AppendMarkupFromCp437(upload.name, &text_);
  end(kName);
  AppendMarkupFromCp437(upload.description, &text_);
  end(kDescription);
  AppendMarkupFromCp437(upload.upload_date_text, &text_);
  end(kDateText);
  AppendWithThousands(upload.area, &text_);
  end(kArea);
  AppendWithThousands(upload.size, &text_);
  end(kSize);
  AppendWithThousands(upload.downloads, &text_);
  end(kDownloads);
  const ShownDate* shown = upload.has_date ? &Shown(upload.upload_date) : nullptr;
  const CivilDate date = shown != nullptr ? shown->date : CivilDate();
  const std::string_view iso_date = shown != nullptr ? std::string_view(shown->iso) : "";
  text_ += iso_date;
  end(kIsoDate);
  const size_t id_start = text_.size();
  AppendId(upload, iso_date, &text_);
  // A told-apart id has one piece more than any plain one (a name is
  // percent-encoded, so it holds no "/"), so it can never be another
  // upload's plain id.
  const uint32_t count = CountId(IdHash(upload, date), id_start);
  if (count > 1) {
    text_ += '/';
    AppendDecimal(count, &text_);
  }
  end(kId);
  ends.one_byte = upload.size == 1;
  ends.one_download = upload.downloads == 1;
  ends_.push_back(ends);

  if (!upload.has_date) {
    has_undated_ = true;
  } else if (!has_dated_ || std::tie(date.year, date.month, date.day) >
                                std::tie(newest_date_.year, newest_date_.month, newest_date_.day)) {
    has_dated_ = true;
    newest_date_ = date;
  }
}

const WebEntries::ShownDate& WebEntries::Shown(const CivilDate& given) {
  ShownDate& slot =
      shown_dates_[(static_cast<size_t>(given.day) * 31 + static_cast<size_t>(given.month)) %
                   shown_dates_.size()];
  if (slot.iso.empty() || !(slot.given == given)) {
    slot.given = given;
    slot.date = DateInRange(given);
    slot.iso.clear();
    AppendIsoDate(slot.date, &slot.iso);
  }
  return slot;
}

std::string_view WebEntries::PieceOf(size_t i, Piece piece) const {
  const uint32_t start =
      piece > 0 ? ends_[i].at[piece - 1] : (i > 0 ? ends_[i - 1].at[kPieces - 1] : 0);
  return std::string_view(text_).substr(start, ends_[i].at[piece] - start);
}

WebEntry WebEntries::operator[](size_t i) const {
  WebEntry entry;
  entry.name = PieceOf(i, kName);
  entry.description = PieceOf(i, kDescription);
  entry.date_text = PieceOf(i, kDateText);
  entry.area = PieceOf(i, kArea);
  entry.size = PieceOf(i, kSize);
  entry.downloads = PieceOf(i, kDownloads);
  entry.iso_date = PieceOf(i, kIsoDate);
  entry.id = PieceOf(i, kId);
  entry.one_byte = ends_[i].one_byte;
  entry.one_download = ends_[i].one_download;
  return entry;
}

}  // namespace freshet
