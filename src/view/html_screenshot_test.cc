// Renders a page of freshet-view in a headless browser and checks that the
// picture shows something: a PNG larger than the picture of an empty black
// page taken the same way. Skipped where no chromium is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/process.h"
#include "testing/test_host.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

const std::string kViewer = FRESHET_VIEW_BINARY;

// PNG layout: an 8-byte signature, then the IHDR chunk (length, "IHDR",
// width and height as big-endian 32-bit numbers).
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr size_t kPngSignatureLength = 8;
constexpr size_t kIhdrTypeOffset = 12;
constexpr size_t kIhdrWidthOffset = 16;
constexpr size_t kIhdrHeightOffset = 20;
constexpr size_t kIhdrEnd = 24;
constexpr int kScreenshotTimeoutSeconds = 120;

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Runs argv[0] with the other arguments in folder, with this test's whole
// environment (a browser needs it); what it wrote on standard error.
std::string RunTool(const std::vector<std::string>& argv, const std::string& folder, int* status) {
  ProcessSpec spec;
  spec.binary = argv[0];
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.env = CurrentEnvironment();
  spec.cwd = folder;
  spec.fake_date = "";
  spec.deadline_ms = kScreenshotTimeoutSeconds * 1000;
  ProcessOutcome outcome = RunProcess(spec);
  *status = outcome.exited ? outcome.status : -1;
  return outcome.err;
}

// Takes a screenshot of the page at html_path into png_path; returns the PNG.
std::string Screenshot(const std::string& browser, const TempDir& folder,
                       const std::string& html_path, const std::string& png_path,
                       const std::string& profile_name) {
  std::vector<std::string> argv = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + folder.path() + "/" + profile_name,
                                   "--screenshot=" + png_path,
                                   "--window-size=800,600"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + html_path);
  int status = -1;
  std::string errors = RunTool(argv, folder.path(), &status);
  std::string png = ReadFileBytes(png_path);
  EXPECT_FALSE(png.empty()) << "no screenshot from " << browser << " (exit " << status
                            << "): " << errors;
  return png;
}

// Checks that png starts as a PNG does and returns its width and height.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  EXPECT_GE(png.size(), kIhdrEnd);
  if (png.size() < kIhdrEnd) return {0, 0};
  EXPECT_EQ(png.substr(0, kPngSignatureLength), std::string(kPngSignature, kPngSignatureLength));
  EXPECT_EQ(png.substr(kIhdrTypeOffset, 4), "IHDR");
  return {BigEndian32(png, kIhdrWidthOffset), BigEndian32(png, kIhdrHeightOffset)};
}

TEST(ViewHtmlInChromium, RenderedPageIsNotBlank) {
  std::string browser = ChromiumBrowser();
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH; the page is not rendered";

  TempDir folder;
  std::string frame = "\xc9" + std::string(30, '\xcd') + "\xbb";
  std::string bulletin = "@07@    @1F@" + frame + "@07@\r\n";
  bulletin += "@07@    @1F@\xba    The Freshet Demo Board    \xba@07@\r\n \r\n";
  for (int i = 0; i < 12; ++i) {
    bulletin += "@0E@DOORKIT.ZIP @0A@ Size: 0,000,000@0C@ | @0E@Door-game toolkit\r\n";
    bulletin += "@0B@Date: 12/19/26  @0F@DL's: 65,535@0C@ | @0E@for v4 boards\r\n \r\n";
  }
  std::string bulletin_path = folder.Write("NEWFILES.BBS", bulletin);
  std::string page_path = folder.path() + "/page.html";
  int status = -1;
  std::string errors =
      RunTool({kViewer, "--html", "--output", page_path, bulletin_path}, folder.path(), &status);
  ASSERT_EQ(status, 0) << errors;
  std::string blank_path = folder.Write(
      "blank.html",
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>blank</title></head>"
      "<body style=\"margin:0;background-color:#000000\"></body></html>\n");

  std::string blank =
      Screenshot(browser, folder, blank_path, folder.path() + "/blank.png", "profile-blank");
  std::string page =
      Screenshot(browser, folder, page_path, folder.path() + "/page.png", "profile-page");
  ASSERT_FALSE(blank.empty());
  ASSERT_FALSE(page.empty());
  std::pair<uint32_t, uint32_t> blank_size = PngSize(blank);
  EXPECT_GT(blank_size.first, 0u);
  EXPECT_GT(blank_size.second, 0u);
  // Both pictures are of the same window, so a larger file means more drawn.
  EXPECT_EQ(PngSize(page), blank_size);
  EXPECT_GT(page.size(), blank.size() * 2)
      << "the bulletin's picture (" << page.size() << " bytes) is hardly larger than an empty "
      << "black page (" << blank.size() << " bytes)";
}

}  // namespace
}  // namespace freshet
