/*
 * Builds made-up listings from nothing but its arguments and constants, so that tests can compare
 * exact texts, dates and ids from run to run.
 */
#include "testing/web_samples.h"

#include <cstdio>

namespace freshet {

WebUpload SampleUpload(const std::string& name, int32_t area, int day_of_december,
                       const std::string& description) {
  WebUpload upload;
  upload.name = name;
  upload.area = area;
  upload.size = 123456L * area + 789;
  upload.upload_date = {2026, 12, day_of_december};
  char text[16];
  // The remainder keeps the day to two digits, so the text fits its buffer.
  std::snprintf(text, sizeof text, "12/%02d/26", day_of_december % 100);
  upload.upload_date_text = text;
  upload.downloads = 7 * area;
  upload.description = description;
  return upload;
}

WebListing SampleListing(int uploads) {
  WebListing listing;
  listing.board_name = kSampleBoardName;
  listing.cutoff_date_text = "12/06/26";
  listing.run_time = {2026, 12, 20, 4, 30, 15, 60};
  listing.feed_url = kSampleFeedUrl;
  for (int i = 1; i <= uploads; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SAMPLE%02d.ZIP", i % 100);
    // Back one day each, and round again after the 1st.
    const int day = 19 - (i - 1) % 19;
    listing.uploads.push_back(
        SampleUpload(name, i, day, "Sample upload number " + std::to_string(i) + " of the board"));
  }
  return listing;
}

}  // namespace freshet
