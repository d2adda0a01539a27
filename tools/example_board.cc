#include "tools/example_board.h"

#include <cstdint>
#include <vector>

#include "bbs/day_number.h"
#include "board_writer/board_writer.h"

namespace freshet {
namespace {

FileRecordSpec Record(int32_t status, int32_t size, const std::string& name, int32_t day,
                      const std::string& description, uint16_t downloads, uint16_t area) {
  FileRecordSpec record;
  record.status = status;
  record.size = size;
  record.name = name;
  record.upload_day = static_cast<uint16_t>(day);
  record.description = description;
  record.downloads = downloads;
  record.area = area;
  return record;
}

}  // namespace

ExampleBoard MakeExampleBoard() {
  const int32_t today = DayNumberOfDate(kExampleYear, kExampleMonth, kExampleDay);
  // DAYSOLD=14: the cut-off day is 6 December 2026.
  const int32_t cut_off = today - 14;

  MakewildSpec makewild;
  makewild.version_text = "4.10";
  makewild.layout = 4;
  makewild.board_name = "The Freshet Demo Board";
  makewild.database_dir = "C:\\WILDCAT\\";
  makewild.max_file_areas = 200;
  makewild.max_conference = 20;

  AllfilesSpec allfiles;
  allfiles.record_length = 200;
  allfiles.records = {
      // A description of the full 75 characters, run over two lines.
      Record(0, 184320, "ZMODEM.ZIP", today - 12,
             "Zmodem protocol driver for terminal programs, with resume and crash recover", 17, 3),
      Record(0, 1234567, "QWKREAD.ZIP", cut_off, "Offline mail reader", 1000, 12),
      Record(0, 50000, "OLDGAME.ZIP", cut_off - 1,
             "Uploaded one day before the cut-off: not listed", 5, 3),
      Record(0, 1000, "SECRET.ZIP", today, "In an excluded area: not listed", 0, 7),
      // The largest numbers, and no blank where the description is split.
      Record(0, 10000000, "DOORKIT.ZIP", today - 1,
             "Door-game-toolkit:menus,scores,ANSI,RIP,drop-files;built for v4 boards", 65535, 3),
      // Small letters sort after capitals.
      Record(0, 2048, "qwkread.zip", today - 5, "Same name in another area, in small letters", 2,
             40),
      Record(1, 1, "DELETED.ZIP", today, "Status not 0: not listed", 0, 1),
      // A negative size, shown as 0, and an empty description.
      Record(0, -5, "NODESC.TXT", today - 3, "", 0, 5),
      Record(0, 700, "OFFLINE.ZIP", today, "Second text set: not listed", 0, 1),
      Record(0, 4096, "QWKREAD.ZIP", today, "Same name again, capitals", 9, 41),
  };
  allfiles.records[8].second_text = "ON CD 3";

  ExampleBoard board;
  board.makewild = BuildMakewild(makewild);
  board.allfiles = BuildAllfiles(allfiles);
  // Keys in small letters, /PAUSE before /CLS, and a remark line.
  board.config =
      "outfile=c:\\bbs\\disp\\newfiles.bbs /pause /cls\r\n"
      "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP\r\n"
      "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT\r\n"
      "; a remark line is ignored\r\n"
      "EXCLUDE=7,20-30\r\n"
      "DAYSOLD=14\r\n";
  // An empty line and a line of one blank are copied as they are.
  board.rip =
      "!|*|w0000271610|c0F\r\n"
      "\r\n"
      "!|1B0000020L02000F020F080F0000\r\n"
      " \r\n"
      "!|#|#|#\r\n";
  return board;
}

}  // namespace freshet
