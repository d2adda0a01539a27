// Listings for the tests of the web page and the Atom feed: a board with a
// feed address, a run at 04:30 on 20 December 2026 one hour ahead of UTC,
// and uploads of the days before.
#ifndef FRESHET_TESTING_WEB_SAMPLES_H_
#define FRESHET_TESTING_WEB_SAMPLES_H_

#include <string>

#include "listing/web_listing.h"

namespace freshet {

inline constexpr char kSampleFeedUrl[] = "https://bbs.example.org/files/newfiles.atom";
inline constexpr char kSampleBoardName[] = "The Freshet Demo Board";

// An upload of the day, in December 2026, with its bulletin date text.
WebUpload SampleUpload(const std::string& name, int32_t area, int day_of_december,
                       const std::string& description = "Door-game toolkit for v4 boards");

// The board with the uploads SAMPLE01.ZIP to SAMPLEnn.ZIP, one a day back from
// 19 December, in areas 1, 2, 3, ...
WebListing SampleListing(int uploads);

}  // namespace freshet

#endif  // FRESHET_TESTING_WEB_SAMPLES_H_
