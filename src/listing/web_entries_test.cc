#include "listing/web_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "listing/web_text.h"
#include "testing/web_samples.h"

namespace freshet {
namespace {

TEST(WebEntries, EachPieceIsMadeReadyForMarkup) {
  WebUpload upload = SampleUpload("A&B<1>.ZIP", 1234, 19, "Door \"game\" \x01 kit");
  upload.size = 1234567;
  upload.downloads = 1205;
  const WebEntries entries({upload});
  ASSERT_EQ(entries.size(), 1u);
  const WebEntry entry = entries[0];
  EXPECT_EQ(entry.name, "A&amp;B&lt;1&gt;.ZIP");
  EXPECT_EQ(entry.description, "Door &quot;game&quot; \u263A kit");
  EXPECT_EQ(entry.date_text, "12/19/26");
  EXPECT_EQ(entry.area, "1,234");
  EXPECT_EQ(entry.size, "1,234,567");
  EXPECT_EQ(entry.downloads, "1,205");
  EXPECT_EQ(entry.iso_date, "2026-12-19");
  // The id's numbers are plain: no group commas.
  EXPECT_EQ(entry.id, "upload/1234/A%26B%3C1%3E.ZIP/2026-12-19");
  EXPECT_FALSE(entry.one_byte);
  EXPECT_FALSE(entry.one_download);
}

TEST(WebEntries, UndatedOddAndSingularUploads) {
  WebUpload undated = SampleUpload("NODATE.ZIP", 1, 1, "");
  undated.has_date = false;
  undated.upload_date_text = "00/00/00";
  undated.size = 1;
  undated.downloads = 1;
  WebUpload negative = SampleUpload("ODD.ZIP", -3, 1);
  negative.size = -1234;
  negative.upload_date = {2026, 2, 31};  // no such day: the month's last
  const WebEntries entries({undated, negative});
  EXPECT_EQ(entries[0].iso_date, "");
  EXPECT_EQ(entries[0].id, "upload/1/NODATE.ZIP/undated");
  EXPECT_EQ(entries[0].description, "");
  EXPECT_TRUE(entries[0].one_byte);
  EXPECT_TRUE(entries[0].one_download);
  EXPECT_EQ(entries[1].size, "-1,234");
  EXPECT_EQ(entries[1].iso_date, "2026-02-28");
  EXPECT_EQ(entries[1].id, "upload/-3/ODD.ZIP/2026-02-28");
}

// The same day and month in other years, one after the other, and a day
// that no month has between two uploads of its month's last day: each upload
// shows its own date.
TEST(WebEntries, EachUploadShowsItsOwnDate) {
  const CivilDate kDates[] = {{2026, 12, 1}, {2025, 12, 1}, {2026, 12, 1},
                              {1999, 12, 1}, {2026, 2, 28}, {2026, 2, 31},
                              {2026, 2, 28}, {2026, 3, 28}, {2025, 12, 1}};
  const char* const kShown[] = {"2026-12-01", "2025-12-01", "2026-12-01",
                                "1999-12-01", "2026-02-28", "2026-02-28",
                                "2026-02-28", "2026-03-28", "2025-12-01"};
  std::vector<WebUpload> uploads;
  for (const CivilDate& date : kDates) {
    WebUpload upload = SampleUpload("SAME.ZIP", 1, 1);
    upload.upload_date = date;
    uploads.push_back(upload);
  }
  const WebEntries entries(uploads);
  ASSERT_EQ(entries.size(), std::size(kShown));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].iso_date, kShown[i]) << "upload " << i;
  }
  // The two uploads of the day that no month has share the month's last
  // day, and its id, with the two of that day.
  EXPECT_EQ(entries[6].id, "upload/1/SAME.ZIP/2026-02-28/3");
  EXPECT_EQ(entries[8].id, "upload/1/SAME.ZIP/2025-12-01/2");
}

TEST(WebEntries, KnowTheNewestDateAndWhetherOneIsUndated) {
  WebEntries entries;
  EXPECT_FALSE(entries.has_dated());
  EXPECT_FALSE(entries.has_undated());
  for (int day : {12, 17, 3}) entries.Add(ViewOf(SampleUpload("A.ZIP", 1, day)));
  EXPECT_TRUE(entries.has_dated());
  EXPECT_EQ(entries.newest_date(), (CivilDate{2026, 12, 17}));
  EXPECT_FALSE(entries.has_undated());
  WebUpload undated = SampleUpload("B.ZIP", 1, 1);
  undated.has_date = false;
  entries.Add(ViewOf(undated));
  EXPECT_TRUE(entries.has_undated());
  EXPECT_EQ(entries.newest_date(), (CivilDate{2026, 12, 17}));
}

// The ids as a plain map of whole ids counts them: the reference.
std::vector<std::string> ReferenceIds(const std::vector<WebUpload>& uploads) {
  std::map<std::string, int> seen;
  std::vector<std::string> ids;
  for (const WebUpload& upload : uploads) {
    std::string id = "upload/" + std::to_string(upload.area) + "/" +
                     PercentEncode(Cp437ToUtf8(upload.name)) + "/" +
                     (upload.has_date ? IsoDate(upload.upload_date) : "undated");
    const int times = ++seen[id];
    if (times > 1) id += "/" + std::to_string(times);
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> Ids(const WebEntries& entries) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < entries.size(); ++i) ids.emplace_back(entries[i].id);
  return ids;
}

TEST(WebEntries, SameAreaNameAndDayAreToldApartInListingOrder) {
  WebUpload undated = SampleUpload("TWICE.ZIP", 3, 19);
  undated.has_date = false;
  const std::vector<WebUpload> uploads = {SampleUpload("TWICE.ZIP", 3, 19),
                                          SampleUpload("TWICE.ZIP", 3, 19, "again"),
                                          SampleUpload("TWICE.ZIP", 4, 19),
                                          SampleUpload("TWICE.ZIP", 3, 18),
                                          undated,
                                          SampleUpload("twice.zip", 3, 19),
                                          undated,
                                          SampleUpload("TWICE.ZIP", 3, 19)};
  EXPECT_EQ(Ids(WebEntries(uploads)),
            (std::vector<std::string>{
                "upload/3/TWICE.ZIP/2026-12-19", "upload/3/TWICE.ZIP/2026-12-19/2",
                "upload/4/TWICE.ZIP/2026-12-19", "upload/3/TWICE.ZIP/2026-12-18",
                "upload/3/TWICE.ZIP/undated", "upload/3/twice.zip/2026-12-19",
                "upload/3/TWICE.ZIP/undated/2", "upload/3/TWICE.ZIP/2026-12-19/3"}));
}

// Many uploads, many of them sharing an id, added without room made for
// them first: the table of ids grows on the way and counts as the map does.
TEST(WebEntries, CountShareIdsAsAPlainMapDoes) {
  std::mt19937 rng(1993);
  const char* const kNames[] = {"A.ZIP", "B.ZIP", "UPDATE.ZIP", "A B", "A%20B", "A/B", "\x01"};
  std::vector<WebUpload> uploads;
  for (int i = 0; i < 20000; ++i) {
    std::string name = kNames[rng() % std::size(kNames)];
    if (rng() % 3 == 0) name += std::to_string(rng() % 500);
    WebUpload upload = SampleUpload(name, static_cast<int32_t>(rng() % 4), 1 + rng() % 19);
    upload.has_date = rng() % 10 != 0;
    uploads.push_back(upload);
  }
  WebEntries entries;
  for (const WebUpload& upload : uploads) entries.Add(ViewOf(upload));
  EXPECT_EQ(Ids(entries), ReferenceIds(uploads));
}

}  // namespace
}  // namespace freshet
