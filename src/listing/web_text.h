// The text pieces that the web page and the Atom feed share besides the
// escaped text (common/markup.h): addresses as URIs, dates and times.
//
// Whatever the input, the URIs, dates and times that these functions give
// hold only printable ASCII.
#ifndef FRESHET_LISTING_WEB_TEXT_H_
#define FRESHET_LISTING_WEB_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/civil_date.h"
#include "common/local_time.h"

namespace freshet {

// Each byte of text as a percent-encoded octet (%XX, capital hex digits),
// except the letters, the digits and - . _ ~. For one piece of a URI path
// or fragment.
std::string PercentEncode(std::string_view bytes);
// The same, appended to out.
void AppendPercentEncoded(std::string_view bytes, std::string* out);
// Text of the board in code page 437 as its glyphs' UTF-8, percent-encoded
// so, appended to out: the same as PercentEncode(Cp437ToUtf8(cp437)).
void AppendPercentEncodedGlyphs(std::string_view cp437, std::string* out);

// An address as given (a URI, or an IRI in UTF-8) turned into a URI that
// holds only what a URI may: every byte outside the URI characters is
// percent-encoded (so an IRI's UTF-8 characters, blanks and control bytes
// become %XX), and so is a % that does not start a %XX, a second #, and [ or
// ] outside the host part. A valid ASCII URI comes back as it is. The result
// still needs EscapeMarkup (for & and ') to stand in markup.
std::string UriFromText(std::string_view address);

// The address without its fragment (from the first # on).
std::string_view WithoutFragment(std::string_view address);

// Why an address given for the feed cannot be the feed's address (and the
// base of its entries' ids), or "" when it can: it must be an absolute URI or
// IRI (a scheme such as https: and something after it), without blanks,
// control characters or a fragment.
std::string FeedUrlProblem(std::string_view address);
// The same for the page's address (and the base of every entry's link): the
// same rules.
std::string PageUrlProblem(std::string_view address);

// The date or time with each field out of its range brought to the nearest
// value in it: year 1-9999, month 1-12, day 1 to the month's last day, hour
// 0-23, minute and second 0-59, offset within -23:59 to +23:59. The texts
// below are made from these, so they always name a valid date and time.
CivilDate DateInRange(const CivilDate& date);
LocalTime TimeInRange(const LocalTime& time);

// A date as yyyy-mm-dd.
std::string IsoDate(const CivilDate& date);
void AppendIsoDate(const CivilDate& date, std::string* out);

// An RFC 3339 date-time with its offset: "2026-12-20T04:30:00+01:00", "Z"
// for UTC.
std::string Rfc3339(const LocalTime& time);
void AppendRfc3339(const LocalTime& time, std::string* out);

// An offset from UTC for people: "UTC+01:00", "UTC-05:00", "UTC".
std::string UtcOffsetText(int utc_offset_minutes);

}  // namespace freshet

#endif  // FRESHET_LISTING_WEB_TEXT_H_
