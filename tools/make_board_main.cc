// freshet-make-board: writes a complete board (drive C: as a folder) for the
// demo, for benchmarks and for the worked example.
//
//   freshet-make-board demo DIR [--today YYYY-MM-DD] [--force]
//   freshet-make-board bench DIR --records N --new M [--record-length 256]
//                      [--today YYYY-MM-DD] [--description-length realistic|0..75]
//                      [--new-name NAME] [--force]
//   freshet-make-board example DIR [--force]
//   freshet-make-board --help | --version
//
// DIR/c/WILDCAT holds MAKEWILD.DAT, ALLFILES.DAT, FRESHET.CFG and FRESHET.RIP;
// the bulletins go to the folder DIR/c/BBS/DISP. Everything generated
// follows from a fixed seed, so the same --today gives the same bytes. DIR
// must be empty or missing unless --force is given; the files are written
// through BoardFolder, which never writes through a link.
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/allfiles_format.h"
#include "bbs/day_number.h"
#include "board_writer/board_writer.h"
#include "tools/board_folder.h"
#include "tools/example_board.h"

namespace freshet {
namespace {

constexpr int kBadArguments = 2;
// Also the status when the target is not empty without --force, and when the help or version text
// cannot be written out.
constexpr int kWriteFailed = 1;

constexpr int kHelpShown = 0;

constexpr std::string_view kUsage =
    "usage: freshet-make-board demo DIR [--today YYYY-MM-DD] [--force]\n"
    "       freshet-make-board bench DIR --records N --new M [--record-length 256]\n"
    "                          [--today YYYY-MM-DD] [--description-length realistic|0..75]\n"
    "                          [--new-name NAME] [--force]\n"
    "       freshet-make-board example DIR [--force]\n"
    "       freshet-make-board --help | --version\n";

// What --help adds to the usage.
constexpr std::string_view kHelp =
    "\n"
    "Writes a board for trying freshet: DIR/c/WILDCAT holds MAKEWILD.DAT, ALLFILES.DAT,\n"
    "FRESHET.CFG and FRESHET.RIP, and the bulletins go to the folder DIR/c/BBS/DISP.\n"
    "Run freshet in DIR/c/WILDCAT with FRESHET_DRIVES=C=DIR/c. The same --today gives\n"
    "the same bytes.\n"
    "\n"
    "DIR is made when it is missing, and must be empty otherwise. No file is ever\n"
    "written through a symlink, and a symlink where a folder of the board goes is\n"
    "refused, DIR itself included.\n"
    "\n"
    "Commands:\n"
    "  demo     320 files uploaded over the 60 days up to today\n"
    "  bench    N records of which M are new (uploaded in the last 14 days), for\n"
    "           measurements\n"
    "  example  the worked example: ten records, to be run on 2026-12-20\n"
    "\n"
    "Options:\n"
    "  --today YYYY-MM-DD       demo, bench: the board's today (default: the local date)\n"
    "  --records N              bench: how many records ALLFILES.DAT holds\n"
    "  --new M                  bench: how many of them are new\n"
    "  --record-length L        bench: the record length, 164 to 32767 (default 256)\n"
    "  --description-length D   bench: realistic (a mix of lengths, the default) or\n"
    "                           every description D characters long (0 to 75)\n"
    "  --new-name NAME          bench: every new upload named NAME (1 to 12 characters),\n"
    "                           as when one file goes to many areas; the rest of the\n"
    "                           board is as without it\n"
    "  --force                  write into a DIR that is not empty: each file of the\n"
    "                           board that is there is removed and written anew (a\n"
    "                           symlink is removed, never followed); everything else\n"
    "                           is left as it is\n"
    "  -h, --help               show this text and end\n"
    "      --version            show the version and end\n"
    "\n"
    "Exit status: 0 the board was written; 1 it could not be written (DIR is not\n"
    "empty, a symlink or a file stands where a folder of the board goes, DIR\n"
    "included, or a write failed: a file cut short is removed); 2 the arguments\n"
    "were wrong.\n";

// How many days back an upload counts as new in the generated FRESHET.CFG.
constexpr int32_t kDaysOld = 14;
// The areas that the generated FRESHET.CFG leaves out.
constexpr std::string_view kExcludeValue = "7,20-30";
// Must be one of the areas in kExcludeValue and must stay out of kListedAreas, or the two private
// records of the demo board would not be in an excluded area.
constexpr uint16_t kExcludedArea = 7;
// The areas that hold files, none of them excluded.
constexpr uint16_t kListedAreas[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 12};

// WriteDemo changes records counted back from the end, as far as the 40th, so this must not fall
// below 40.
constexpr int kDemoRecords = 320;
// Must not pass kEarliestToday: with the smallest today, 365, the oldest demo upload lies on day
// 305, and a larger reach could make a day negative.
constexpr int32_t kDemoDaysBack = 60;
// The oldest uploads of a bench board lie this many days before the cut-off.
constexpr int32_t kBenchDaysBack = 3000;

// The day numbers that --today may give: the uploads reach back a year at
// most, and every day must fit the 16-bit upload day field.
constexpr int32_t kEarliestToday = 365;  // 1 January 1901

// A small deterministic generator (splitmix64): the same board on every host.
class Random {
 public:
  // The seed is the whole state, so two generators made from the same seed give the same sequence.
  explicit Random(uint64_t seed) : state_(seed) {}
  // Each call moves the state on, so the order and the number of draws are part of what a board
  // looks like. One more draw anywhere shifts all that is drawn after it and changes the bytes of
  // the file.
  uint64_t Next() {
    // The sum is meant to wrap around at 64 bits, which unsigned arithmetic guarantees.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
  // Takes the array by reference so that its length N is deduced. An array cannot have length 0,
  // so there is always an item to return.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t state_;
};

// WriteDemo and WriteBench each start a generator of their own from this value. A different seed
// gives different boards for the same arguments.
constexpr uint64_t kSeed = 0x4652455348455431ull;

// What kind of files an area holds: name stems with what they are, the
// extensions they come in, and the details that descriptions add.
struct CatalogueItem {
  // Views of string literals, which last as long as the program. A stem longer than eight
  // characters would be cut by MakeFileName.
  std::string_view stem;
  std::string_view subject;
};

// None of the three lists may be empty, because PickFrom takes an item from them without checking.
struct AreaCatalogue {
  uint16_t area;
  std::vector<CatalogueItem> items;
  // An extension that is listed several times is drawn that much more often: in area 1 three of
  // the six entries are ZIP, so about half of its files are.
  std::vector<std::string_view> extensions;
  std::vector<std::string_view> details;
};

// Built on the first call and kept until the program ends, so references to its entries stay
// valid. The order and number of the entries in each list decide what a given draw yields; adding
// an item changes the generated boards.
const std::vector<AreaCatalogue>& Catalogue() {
  static const std::vector<AreaCatalogue> catalogue = {
      {1,
       {{"DISKCAT", "Disk catalogue utility"},
        {"FASTCOPY", "Fast file copier"},
        {"MEMVIEW", "Memory map viewer"},
        {"DIRSORT", "Directory sorter"},
        {"UNDEL", "File undelete tool"},
        {"SYSINFO", "System information report"},
        {"HDTEST", "Hard disk surface test"},
        {"BOOTMGR", "Boot menu manager"},
        {"TREEVIEW", "Directory tree browser"},
        {"CACHEIT", "Disk cache for 286 and up"}},
       {"ZIP", "ZIP", "ZIP", "ARJ", "LZH", "EXE"},
       {"shareware", "freeware", "with source", "runs from floppy", "needs DOS 3.3+", "EMS aware",
        "new version", "bug fixes", "menu driven", "command line options"}},
      {2,
       {{"ZMODEM", "Zmodem protocol driver"},
        {"QWKREAD", "Offline mail reader for QWK packets"},
        {"TERMPRO", "Terminal program"},
        {"FAXSEND", "Fax sending utility"},
        {"KERMIT", "Kermit protocol driver"},
        {"YMODEMG", "Ymodem-G protocol driver"},
        {"DIALER", "Phone book dialer"},
        {"SCRIPTS", "Login scripts collection"},
        {"MODEMDOC", "Modem init strings and notes"}},
       {"ZIP", "ZIP", "ARJ", "EXE"},
       {"16550 UART support", "with resume and crash recovery", "up to 38400 baud", "ANSI and RIP",
        "shareware", "registered version", "script language", "for all modems"}},
      {3,
       {{"CHESS", "Chess game"},
        {"SOLITAIR", "Solitaire collection"},
        {"TETRIX", "Falling blocks game"},
        {"STARWAR", "Space strategy game"},
        {"MAZE", "3D maze game"},
        {"GOLF", "Golf simulation"},
        {"ADVENTUR", "Text adventure"},
        {"PINBALL", "Pinball table"},
        {"BLKJACK", "Blackjack trainer"},
        {"CRIBBAGE", "Cribbage card game"},
        {"MINEFLD", "Mine field puzzle"}},
       {"ZIP", "ZIP", "ZIP", "ARJ", "LZH"},
       {"VGA", "EGA and VGA", "Sound Blaster", "two players", "shareware episode one",
        "high scores", "mouse support", "for kids", "joystick", "addictive"}},
      {4,
       {{"GIFVIEW", "GIF viewer"},
        {"PCXCONV", "PCX converter"},
        {"ICONEDIT", "Icon editor"},
        {"FONTPAK", "Font pack"},
        {"PAINTER", "Paint program"},
        {"RAYTRACE", "Ray tracer"},
        {"CLIPART", "Clip art collection"},
        {"FRACTAL", "Fractal generator"},
        {"SLIDESHO", "Slide show maker"}},
       {"ZIP", "ZIP", "GIF", "ARJ"},
       {"SVGA", "256 colours", "1024x768", "fast", "shareware", "many formats", "dithering",
        "printer output", "scaling", "for presentations"}},
      {5,
       {{"ASMLIB", "Assembler library"},
        {"CTOOLS", "C tool kit"},
        {"PASUNITS", "Pascal units"},
        {"BASICLIB", "BASIC library"},
        {"DEBUGGER", "Source level debugger"},
        {"XREF", "Cross reference lister"},
        {"MAKEUTIL", "Make utility"},
        {"SERIALIO", "Serial port library"},
        {"TSRKIT", "TSR kit"},
        {"MOUSELIB", "Mouse routines"}},
       {"ZIP", "ZIP", "ARJ", "LZH"},
       {"with source", "public domain", "small and large models", "examples included",
        "interrupt driven", "docs", "new release", "fixes", "for C and Pascal", "tested"}},
      {6,
       {{"DOORKIT", "Door kit"},
        {"TRIVIA", "Trivia door"},
        {"BBSLIST", "BBS list for the area"},
        {"DOORGAME", "Multi player door game"},
        {"LOGINBUL", "Login bulletin maker"},
        {"USEREDIT", "User file editor"},
        {"NEWSCAN", "New message scanner"},
        {"ONELINER", "One liner door"},
        {"TOPTEN", "Top ten callers"},
        {"CALLSTAT", "Caller statistics"}},
       {"ZIP", "ZIP", "ARJ"},
       {"for all BBS types", "FOSSIL", "ANSI", "multi node", "shareware", "DOOR.SYS",
        "sysop utility", "registered", "colour", "nightly event"}},
      {8,
       {{"WINCLOCK", "Clock for Windows 3.1"},
        {"ARCSHELL", "Archive shell"},
        {"WALLPAPR", "Wallpaper collection"},
        {"WINFONTS", "TrueType fonts"},
        {"ICONSET", "Icon set"},
        {"SCRNSAVE", "Screen saver"},
        {"TASKMAN", "Task manager"}},
       {"ZIP", "ZIP", "EXE"},
       {"Windows 3.1", "VB runtime needed", "shareware", "free", "toolbar", "bitmaps", "small"}},
      {9,
       {{"NEWUSER", "Frequently asked questions"},
        {"MODEMFAQ", "Modem FAQ"},
        {"DOSTIPS", "DOS tips and tricks"},
        {"HISTORY", "History of computing"},
        {"RECIPES", "Recipe collection"},
        {"NEWSLET", "Monthly newsletter"},
        {"MANUAL", "User manual"},
        {"GLOSSARY", "Glossary of terms"}},
       {"TXT", "ZIP", "DOC"},
       {"plain text", "updated", "for new users", "80 columns", "printable", "part one"}},
      {10,
       {{"MODPLAY", "MOD player"},
        {"VOCEDIT", "VOC editor"},
        {"MIDIKIT", "MIDI kit"},
        {"SNDFX", "Sound effects"},
        {"TRACKER", "Music tracker"},
        {"WAVCONV", "WAV converter"}},
       {"ZIP", "ZIP", "ARJ"},
       {"Sound Blaster", "Gravis", "PC speaker", "stereo", "samples included", "shareware"}},
      {12,
       {{"LEDGER", "General ledger"},
        {"INVOICE", "Invoice writer"},
        {"PAYROLL", "Payroll"},
        {"TAXCALC", "Tax calculator"},
        {"STOCKS", "Stock tracker"},
        {"MAILLIST", "Mailing list manager"},
        {"CALENDAR", "Calendar and planner"},
        {"CHECKBK", "Cheque book balancer"}},
       {"ZIP", "ZIP", "EXE"},
       {"for small business", "reports", "shareware", "network ready", "printing", "year end",
        "dBase files", "easy"}},
  };
  return catalogue;
}

// Each area in kListedAreas has an entry in the catalogue. An area added there without one would
// silently get the names and descriptions of area 1.
const AreaCatalogue& CatalogueFor(uint16_t area) {
  for (const AreaCatalogue& entry : Catalogue()) {
    if (entry.area == area) return entry;
  }
  return Catalogue().front();
}

// The list must not be empty: Below(0) gives 0, and the index would then read past the end.
template <typename T>
const T& PickFrom(Random& random, const std::vector<T>& items) {
  return items[random.Below(static_cast<uint32_t>(items.size()))];
}

// A DOS 8.3 name: the stem, mostly with a version number, in at most eight
// characters.
std::string MakeFileName(Random& random, const AreaCatalogue& area, const CatalogueItem& item) {
  std::string stem(item.stem);
  // Two of three names get a version from 1 to 40. The stem gives way to it: "SOLITAIR" with
  // version 12 is cut to six characters and becomes "SOLITA12", while "MAZE" with 7 is simply
  // "MAZE7".
  if (random.Below(3) != 0) {
    const std::string version = std::to_string(1 + random.Below(40));
    stem = stem.substr(0, 8 - version.size()) + version;
  }
  // Eight characters, the dot and an extension of three make 12 at most, the same bound that
  // --new-name has. Names are not checked for repeats, so the same one may occur more than once.
  return stem.substr(0, 8) + "." + std::string(PickFrom(random, area.extensions));
}

// A description of about `target` characters (0 to 75): what the file is,
// then details while they fit. With `fill` the text runs to exactly `target`
// characters, cut in the middle of a word as uploaders' full lines often are.
std::string MakeDescription(Random& random, const AreaCatalogue& area, const CatalogueItem& item,
                            size_t target, bool fill) {
  target = std::min<size_t>(target, allfiles::kDescriptionMaximum);
  // Returns before anything is drawn, so an empty description takes no numbers from the generator.
  // It also ensures that the text is not empty where its last character is looked at below.
  if (target == 0) return std::string();
  std::vector<std::string_view> details = area.details;
  // A Fisher-Yates shuffle of a copy: from the end down, each place is swapped with a random one
  // at or before it. std::shuffle would not do here, as its result may differ between standard
  // libraries and the board must not.
  for (size_t i = details.size(); i > 1; --i) {
    std::swap(details[i - 1], details[random.Below(static_cast<uint32_t>(i))]);
  }
  std::string text(item.subject);
  for (const std::string_view detail : details) {
    const std::string longer = text + ", " + std::string(detail);
    // Stops at the first detail that does not fit, even if a shorter one follows. With a target of
    // 30, "Chess game" (10) takes ", mouse support" (25) and ", VGA" (30), and whatever comes next
    // ends the loop. With `fill` the text that is too long is kept, to be cut below.
    if (longer.size() > target) {
      if (fill) text = longer;
      break;
    }
    text = longer;
  }
  if (fill) {
    while (text.size() < target) text += ", " + std::string(PickFrom(random, area.details));
    // The text is at least `target` long by now, so this only cuts. A subject longer than the
    // target is cut as well: with a target of 6, "Chess game" leaves "Chess " and the blank at the
    // end becomes a dot, "Chess.".
    text.resize(target);
    // A blank at the cut would be lost by the board's own trimming.
    if (text.back() == ' ') text.back() = '.';
    return text;
  }
  // What the file is stays whole even when it is longer than the target.
  return text.substr(0, allfiles::kDescriptionMaximum);
}

// Of a hundred rolls 5 give no description, 35 a full line and the other 60 a length drawn evenly
// from 10 to 75. Only the last case takes a second draw.
size_t RealisticDescriptionLength(Random& random) {
  const uint32_t roll = random.Below(100);
  if (roll < 5) return 0;
  if (roll < 40) return 75;  // many uploaders fill the whole line
  return 10 + random.Below(66);
}

// Sizes from a few kilobytes to a few megabytes, most of them small.
int32_t RealisticSize(Random& random) {
  const int32_t scale[] = {4096, 32768, 262144, 1048576, 4194304};
  // Each of the five upper bounds is equally likely, and the size is then drawn evenly below it,
  // so small files come up under the large bounds too. The results run from 1024 to 4195327 bytes.
  const int32_t top = scale[random.Below(5)];
  return 1024 + static_cast<int32_t>(random.Below(static_cast<uint32_t>(top)));
}

// `days_ago` must not be negative, as it is converted to an unsigned number. A file uploaded 10
// days ago with 3 downloads a day and 2 extra gets 32.
uint16_t RealisticDownloads(Random& random, int32_t days_ago) {
  const uint32_t per_day = random.Below(4);
  const uint32_t count = per_day * static_cast<uint32_t>(days_ago) + random.Below(3);
  // The cap keeps the conversion to 16 bits from wrapping. With the present ranges the oldest
  // bench upload, 3014 days back, reaches 9044 at most.
  return static_cast<uint16_t>(std::min<uint32_t>(count, 65535));
}

// A description length that stands for the mix of lengths of a real board.
constexpr int kRealisticDescriptions = -1;

// The helpers draw from the one generator in the order of the statements: item, name, size,
// downloads, description length, description. Swapping two of them changes the generated bytes,
// even though the fields do not depend on each other. Fields that are not set here keep the
// defaults of FileRecordSpec.
FileRecordSpec MakeRecord(Random& random, uint16_t area, int32_t day, int32_t today,
                          int description_length) {
  const AreaCatalogue& catalogue = CatalogueFor(area);
  const CatalogueItem& item = PickFrom(random, catalogue.items);
  FileRecordSpec record;
  record.name = MakeFileName(random, catalogue, item);
  record.size = RealisticSize(random);
  // Fits 16 bits because Run has checked today's range and the callers pass a day from 0 to today.
  record.upload_day = static_cast<uint16_t>(day);
  record.downloads = RealisticDownloads(random, today - day);
  record.area = area;
  // The marker for realistic lengths is -1, so it has to be recognised before the length is
  // converted to size_t, where it would turn into a huge number.
  const bool realistic = description_length == kRealisticDescriptions;
  const size_t length =
      realistic ? RealisticDescriptionLength(random) : static_cast<size_t>(description_length);
  // A length asked for by number is met exactly, so the text is filled up and cut. In the
  // realistic mix only full lines are treated that way; shorter ones end after a whole detail.
  const bool fill = !realistic || length == allfiles::kDescriptionMaximum;
  record.description = MakeDescription(random, catalogue, item, length, fill);
  return record;
}

// The last line gets its CR LF too, so the text ends with one.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Where the board's files and its bulletins go, under the target folder.
constexpr std::string_view kBoardFolder = "c/WILDCAT";
// Must match the OUTFILE lines of the generated and the example configuration: DIR/c stands for
// drive C:, so C:\BBS\DISP is this folder.
constexpr std::string_view kBulletinFolder = "c/BBS/DISP";

std::string InBoard(std::string_view name) {
  return std::string(kBoardFolder) + "/" + std::string(name);
}

// The board's two folders, and MAKEWILD.DAT, FRESHET.CFG and FRESHET.RIP.
bool WriteBoardFiles(BoardFolder& folder, const std::string& makewild, const std::string& config,
                     const std::string& rip, std::string* error) {
  // The folders come first because the files are created in them. The chain stops at the first
  // step that fails, whose reason is then in `error`; nothing here takes back the files written
  // before it.
  return folder.MakeFolders(kBoardFolder, error) && folder.MakeFolders(kBulletinFolder, error) &&
         folder.WriteFile(InBoard("MAKEWILD.DAT"), makewild, error) &&
         folder.WriteFile(InBoard("FRESHET.CFG"), config, error) &&
         folder.WriteFile(InBoard("FRESHET.RIP"), rip, error);
}

// Everything but ALLFILES.DAT, for the demo and bench boards.
bool WriteGeneratedBoardFiles(BoardFolder& folder, std::string* error) {
  MakewildSpec makewild;
  makewild.version_text = "4.10";
  makewild.layout = 4;
  makewild.board_name = "The Riverside Exchange BBS";
  makewild.database_dir = "C:\\WILDCAT\\";
  makewild.max_file_areas = 200;
  makewild.max_conference = 20;

  // EXCLUDE and DAYSOLD are built from the same constants that the generators use, so what a board
  // calls new or excluded agrees with its own configuration.
  const std::string config = CrLfLines({
      "OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE",
      "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP",
      "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT",
      "EXCLUDE=" + std::string(kExcludeValue),
      "DAYSOLD=" + std::to_string(kDaysOld),
  });
  const std::string rip = CrLfLines({
      "!|*|w0000271610|c0F",
      "!|1B0000020L02000F020F080F0000",
      "!|c0E|@0A05New uploads on The Riverside Exchange",
      "!|#|#|#",
  });
  return WriteBoardFiles(folder, BuildMakewild(makewild), config, rip, error);
}

// Builds all the records in memory, marks a few as exceptions, and writes ALLFILES.DAT last, after
// the step that makes the folders.
bool WriteDemo(BoardFolder& folder, int32_t today, std::string* error) {
  Random random(kSeed);
  // Upload days first, in upload order as the board appends them.
  std::vector<int32_t> days;
  for (int i = 0; i < kDemoRecords; ++i) {
    // The bound is one more than the days back, so both ends can occur: 0 is today and 60 the
    // oldest day.
    days.push_back(today - static_cast<int32_t>(random.Below(kDemoDaysBack + 1)));
  }
  // After the sort a later position means the same or a later upload day. The exceptions below
  // rely on that when they count back from the end to reach recent records.
  std::sort(days.begin(), days.end());

  AllfilesSpec allfiles;
  allfiles.record_length = 256;
  for (const int32_t day : days) {
    const uint16_t area = random.Pick(kListedAreas);
    allfiles.records.push_back(MakeRecord(random, area, day, today, kRealisticDescriptions));
  }
  // A few records that are not available (status not 0), most of them
  // recent enough to be listed otherwise, and two recent ones in an excluded
  // area.
  const size_t count = allfiles.records.size();
  // With 320 records these four are at 317, 303, 291 and 160. On average about 79 uploads fall
  // within the last 14 days and today, which leaves the first three well inside the recent ones
  // and the fourth in the middle of the file.
  allfiles.records[count - 3].status = 1;
  allfiles.records[count - 17].status = -1;
  allfiles.records[count - 29].status = 2;
  allfiles.records[count / 2].status = 1;
  // Positions 315 and 280, apart from the four above. The last digit of the position tells the
  // names apart, PRIVATE5.ZIP and PRIVATE0.ZIP, and keeps them at 12 characters.
  for (const size_t at : {count - 5, count - 40}) {
    FileRecordSpec& record = allfiles.records[at];
    record.area = kExcludedArea;
    record.name = "PRIVATE" + std::to_string(at % 10) + ".ZIP";
    record.description = "Sysop only: board configuration backup";
  }

  if (!WriteGeneratedBoardFiles(folder, error) ||
      !folder.WriteFile(InBoard("ALLFILES.DAT"), BuildAllfiles(allfiles), error)) {
    return false;
  }
  // Reached only once every file has been written, so the message does not appear for a board that
  // failed part of the way.
  std::cout << "Demo board written under " << folder.path()
            << ": c/WILDCAT (MAKEWILD.DAT, ALLFILES.DAT with " << allfiles.records.size()
            << " records, FRESHET.CFG, FRESHET.RIP) and the bulletins' folder c/BBS/DISP\n";
  return true;
}

bool WriteExample(BoardFolder& folder, std::string* error) {
  const ExampleBoard board = MakeExampleBoard();
  // The same order as for the demo: WriteBoardFiles makes c/WILDCAT, without which ALLFILES.DAT
  // could not be created.
  if (!WriteBoardFiles(folder, board.makewild, board.config, board.rip, error) ||
      !folder.WriteFile(InBoard("ALLFILES.DAT"), board.allfiles, error)) {
    return false;
  }
  std::cout << "Example board written under " << folder.path()
            << ": c/WILDCAT (MAKEWILD.DAT, ALLFILES.DAT, FRESHET.CFG, FRESHET.RIP) and the "
               "bulletins' folder c/BBS/DISP, for a run on 2026-12-20\n";
  return true;
}

// Filled in by Run, which has checked that new_records does not exceed records and that the record
// length lies from 164 to 32767. WriteBench relies on both and does not test them again.
struct BenchOptions {
  uint32_t records = 0;
  uint32_t new_records = 0;
  uint32_t record_length = 256;
  // Either the realistic marker or an exact length from 0 to 75.
  int description_length = kRealisticDescriptions;
  std::string new_name;  // empty: names from the catalogue
};

// Writes ALLFILES.DAT record by record through the buffer, since the file may come close to 2 GB
// and need not be held in memory.
bool WriteBench(BoardFolder& folder, int32_t today, const BenchOptions& options,
                std::string* error) {
  // Has to come first: it makes the folder in which Create then puts ALLFILES.DAT.
  if (!WriteGeneratedBoardFiles(folder, error)) return false;
  std::unique_ptr<BoardFile> file = folder.Create(InBoard("ALLFILES.DAT"), error);
  if (file == nullptr) return false;

  Random random(kSeed);
  // Loses nothing in 16 bits, as the length is at most 32767.
  const uint16_t stored_length = static_cast<uint16_t>(options.record_length);
  bool ok = file->Append(EncodeAllfilesHeader(stored_length, options.record_length));
  // 64 bits wide because the products below pass 32 bits. A record is new where i * m / n, rounded
  // down, goes up by one: with n = 10 and m = 3 that is at i = 3, 6 and 9. The quotient climbs
  // from 0 to m in steps of at most one, as m is not above n, so the count is exact. With n = 0
  // the loop does not run and nothing is divided.
  const uint64_t n = options.records;
  const uint64_t m = options.new_records;
  for (uint64_t i = 0; ok && i < n; ++i) {
    // Exactly M new records, spread evenly through the file.
    const bool is_new = (i + 1) * m / n != i * m / n;
    int32_t day = 0;
    if (is_new) {
      // From 0 to 14 days back, so the cut-off day itself belongs to the new ones.
      day = today - static_cast<int32_t>(random.Below(kDaysOld + 1));
    } else {
      // From 15 to 3014 days back, so the latest old upload lies one day before the cut-off. For
      // an early today the result would be negative and is held at day 0, which is still old since
      // today is at least 365.
      day = std::max<int32_t>(
          0, today - kDaysOld - 1 - static_cast<int32_t>(random.Below(kBenchDaysBack)));
    }
    const uint16_t area = random.Pick(kListedAreas);
    FileRecordSpec record = MakeRecord(random, area, day, today, options.description_length);
    // Replaced only after the record has made all its draws, the catalogue name among them. The
    // generator is therefore in the same state with and without --new-name, and the other fields
    // and records stay as they were.
    if (is_new && !options.new_name.empty()) record.name = options.new_name;
    ok = file->Append(EncodeFileRecord(record, options.record_length));
  }
  // Also called when an append has failed: it then returns false with the reason, so `ok` needs no
  // check of its own.
  if (!file->Finish(error)) return false;
  std::cout << "Bench board written under " << folder.path() << ": ALLFILES.DAT with "
            << options.records << " records of " << options.record_length << " bytes, "
            << options.new_records << " of them new\n";
  return true;
}

// Returns the exit status, so that a caller can report and leave in one statement. The usage goes
// to the error stream here, while --help sends it to the standard output.
int BadArguments(std::string_view message) {
  std::cerr << "freshet-make-board: " << message << "\n" << kUsage;
  return kBadArguments;
}

// Accepts digits only, and the whole text must be used up: "12x" stops at the x and is refused, as
// are an empty text, a sign and a leading blank. Leading zeros are allowed, which ParseDate needs
// for months such as "06". `limit` must fit 32 bits, and `out` is left alone on failure.
bool ParseWhole(std::string_view text, uint64_t limit, uint32_t* out) {
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large even for 64 bits is reported through `ec`, so it cannot slip under the
  // limit by wrapping.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > limit) {
    return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

// By the Gregorian rule 1900 is not a leap year, 2000 is one and so is 2024.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYY-MM-DD, a real date, as its day number.
bool ParseDate(std::string_view text, int32_t* day_number) {
  // The length is tested first, so the two positions looked at after it exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  uint32_t year = 0, month = 0, day = 0;
  if (!ParseWhole(text.substr(0, 4), 9999, &year) || !ParseWhole(text.substr(5, 2), 12, &month) ||
      !ParseWhole(text.substr(8, 2), 31, &day)) {
    return false;
  }
  // Lengths of the months from January on; only February depends on the year.
  const int lengths[] = {
      31, IsLeapYear(static_cast<int>(year)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it serves as an index, as ParseWhole lets 0 through. 2023-02-29
  // fails here because lengths[1] is 28. The range of years is left to Run.
  if (month < 1 || day < 1 || static_cast<int>(day) > lengths[month - 1]) return false;
  *day_number =
      DayNumberOfDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  return true;
}

int32_t LocalToday() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0, hence the two corrections.
  return DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int ShowText(std::string_view text) {
  // Flushed here so that a failed write, on a full disk for instance, shows in the state of the
  // stream before the exit status is chosen.
  std::cout << text << std::flush;
  return std::cout ? kHelpShown : kWriteFailed;
}

// Takes its own copy of the list, since --force is cut out of it. All arguments are checked before
// the first step that touches the disk, so a wrong command line leaves nothing behind.
int Run(std::vector<std::string_view> args) {
  // Asked for help or the version anywhere on the line: nothing else is
  // done, help first.
  for (const std::string_view arg : args) {
    // Looks at every argument, even one that stands as an option's value, so "--new-name -h" shows
    // the help as well.
    if (arg == "--help" || arg == "-h") return ShowText(std::string(kUsage) + std::string(kHelp));
  }
  for (const std::string_view arg : args) {
    if (arg == "--version")
      return ShowText(std::string("freshet-make-board ") + FRESHET_VERSION + "\n");
  }
  // --force takes no value and may stand anywhere.
  const auto forced = std::remove(args.begin(), args.end(), std::string_view("--force"));
  // Read before the erase, which makes the iterator unusable. std::remove moves the other
  // arguments together in their order and returns the end of the list when there was no --force to
  // drop.
  const bool force = forced != args.end();
  args.erase(forced, args.end());

  if (args.size() < 2) {
    return BadArguments("a command (demo, bench or example) and a folder are needed");
  }
  const std::string_view command = args[0];
  if (command != "demo" && command != "bench" && command != "example") {
    return BadArguments("unknown command \"" + std::string(command) + "\"");
  }
  const std::string dir(args[1]);
  // A dash at the front means that the folder was left out: in "demo --today 2026-12-20" the
  // second argument is "--today". A folder whose name does start with a dash can be given as
  // "./-name".
  if (dir.empty() || dir.front() == '-') return BadArguments("the folder is missing");

  // Kept apart from their values so that an option not given differs from a 0: "--records 0 --new
  // 0" is a valid bench board without records.
  std::optional<int32_t> today;
  std::optional<uint32_t> records;
  std::optional<uint32_t> new_records;
  BenchOptions bench;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string_view option = args[i];
    // The remaining options come in pairs of name and value. This runs before the name is looked
    // up, so an unknown option at the end of the line is reported as lacking a value. An option
    // given twice keeps its last value.
    if (i + 1 >= args.size()) return BadArguments(std::string(option) + " needs a value");
    const std::string_view value = args[++i];
    const bool bench_only = option == "--records" || option == "--new" ||
                            option == "--record-length" || option == "--description-length" ||
                            option == "--new-name";
    // Tested before the value is read, so a bench option given to another command is refused for
    // that reason, whatever its value.
    if (bench_only && command != "bench") {
      return BadArguments(std::string(option) + " belongs to the bench command");
    }
    if (option == "--today" && command == "example") {
      return BadArguments("--today belongs to demo and bench: the example is dated 2026-12-20");
    }
    uint32_t number = 0;
    if (option == "--today") {
      int32_t day = 0;
      if (!ParseDate(value, &day)) return BadArguments("--today needs a date YYYY-MM-DD");
      today = day;
    } else if (option == "--records") {
      if (!ParseWhole(value, 100000000, &number)) {
        return BadArguments("--records needs a whole number up to 100000000");
      }
      records = number;
    } else if (option == "--new") {
      if (!ParseWhole(value, 100000000, &number)) return BadArguments("--new needs a whole number");
      new_records = number;
    } else if (option == "--record-length") {
      // The lower bound is compared only when the parse has succeeded, as `number` would still be
      // 0 otherwise.
      if (!ParseWhole(value, allfiles::kMaximumRecordLength, &number) ||
          number < static_cast<uint32_t>(allfiles::kMinimumRecordLength)) {
        return BadArguments("--record-length needs a whole number from 164 to 32767");
      }
      bench.record_length = number;
    } else if (option == "--description-length") {
      if (value == "realistic") {
        bench.description_length = kRealisticDescriptions;
      } else if (ParseWhole(value, allfiles::kDescriptionMaximum, &number)) {
        bench.description_length = static_cast<int>(number);
      } else {
        return BadArguments("--description-length needs realistic or a length from 0 to 75");
      }
    } else if (option == "--new-name") {
      // Lets through the ASCII characters from '!' to '~'. Bytes above 127 are refused whether
      // char is signed, where they are negative, or unsigned, where they are too large. An empty
      // text passes this test, so it is caught separately.
      const bool printable =
          std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < '\x7F'; });
      if (value.empty() || value.size() > static_cast<size_t>(allfiles::kNameMaximum) ||
          !printable) {
        return BadArguments("--new-name needs a name of 1 to 12 characters without blanks");
      }
      bench.new_name = std::string(value);
    } else {
      return BadArguments("unknown option " + std::string(option));
    }
  }

  const int32_t day = today ? *today : LocalToday();
  // Holds for a date from --today and for the local one alike. MakeRecord depends on it when it
  // stores the day in 16 bits.
  if (day < kEarliestToday || day > kLargestShownDay) {
    return BadArguments("today must lie between 1901-01-01 and 2079-06-05");
  }
  // These checks wait until all the options are read, because they may come in any order.
  if (command == "bench") {
    if (!records || !new_records) return BadArguments("bench needs --records N and --new M");
    // WriteBench picks the new records by a quotient that may rise by at most one per record,
    // which needs M not to be above N.
    if (*new_records > *records) return BadArguments("--new cannot be more than --records");
    // Every record's position must fit a signed 32-bit file position.
    if ((static_cast<uint64_t>(*records) + 1) * bench.record_length > 2147483647u) {
      // One record length more than the records take is counted. At 256 bytes 8388606 records
      // pass, as 8388607 * 256 is 2147483392, and one record more gives 2147483648, just over the
      // limit.
      return BadArguments("the file would pass 2 GB: fewer --records or a shorter --record-length");
    }
    bench.records = *records;
    bench.new_records = *new_records;
  }

  // Set before the first write, so that one past the size limit comes back as an error and the
  // message below can name it.
  FailWritesPastTheSizeLimit();
  std::string error;
  // Makes DIR when it is missing. Without --force the files are refused if they exist even though
  // the folder is checked to be empty below, which covers a file that appears between that check
  // and the write.
  const std::unique_ptr<BoardFolder> folder = BoardFolder::Open(
      dir, force ? BoardFolder::Existing::kReplace : BoardFolder::Existing::kRefuse, &error);
  std::string entry;
  // The listing is skipped after a failed open and with --force; `entry` then stays empty and the
  // test below lets the run go on. A listing that fails ends in the common error report with its
  // own reason.
  bool written = folder != nullptr && (force || folder->FirstEntry(&entry, &error));
  if (written && !entry.empty()) {
    std::cerr << "freshet-make-board: " << folder->path() << " is not empty (it holds " << entry
              << "); nothing was written. Give an empty or new folder, or --force to write the "
                 "board's files over those there\n";
    return kWriteFailed;
  }
  if (written) {
    if (command == "demo") {
      written = WriteDemo(*folder, day, &error);
    } else if (command == "bench") {
      written = WriteBench(*folder, day, bench, &error);
    } else {
      written = WriteExample(*folder, &error);
    }
  }
  // Failures of the open, the listing and the three writers meet here; each has left its reason in
  // `error`.
  if (!written) {
    std::cerr << "freshet-make-board: " << error << "\n";
    return kWriteFailed;
  }
  return 0;
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  // The views point into argv, which stays in place until the program ends, so nothing has to be
  // copied. The program's own name in argv[0] is left out.
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return freshet::Run(std::move(args));
}
