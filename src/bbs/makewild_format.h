// The layout of MAKEWILD.DAT, the board's own configuration, and its
// decoder.
//
// Only the first 1280 bytes of the file are read: the block. The version
// text at its start decides which of two layouts the rest follows. Numbers
// are little-endian; a counted text is a length byte followed by room for
// its maximum number of characters, the length byte counting the characters
// that are used. Bytes not named here are never read.
//
//   block := (1280 bytes)
//     version         counted text, room 5    at 0 in every version
//     ...
//     board_name      counted text, room 30   version 4: at 99,   version 3: at 64
//     database_dir    counted text, room 65   version 4: at 130,  version 3: at 95
//     ...
//     max_file_areas  uint16                  version 4: at 1105, version 3: at 801
//     max_conference  uint16                  version 4: at 1107, version 3: at 803
//     ...
//
// The directory follows the board name's room directly, and the maximum
// conference follows the maximum file areas. A version text that starts with
// '4' is version 4; any other that contains "3." is version 3. The largest
// acceptable maximum (of file areas and of conferences) is 32760 in version
// 4 and 1000 in version 3; a larger number counts as 0, that is as missing.
#ifndef FRESHET_BBS_MAKEWILD_FORMAT_H_
#define FRESHET_BBS_MAKEWILD_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace freshet {

// Where one version's fields lie (offsets from the start of the block), and
// the largest acceptable value of its two numbers.
struct MakewildLayout {
  size_t board_name;      // counted text, room kBoardNameMaximum
  size_t database_dir;    // counted text, room kDatabaseDirMaximum
  size_t max_file_areas;  // unsigned 16-bit
  size_t max_conference;  // unsigned 16-bit
  uint16_t limit;
};

namespace makewild {

// The block read from the start of the file.
inline constexpr size_t kBlockLength = 1280;

// Counted text, the same in every version.
inline constexpr size_t kVersionOffset = 0;
inline constexpr int kVersionMaximum = 5;

inline constexpr int kBoardNameMaximum = 30;
inline constexpr int kDatabaseDirMaximum = 65;

inline constexpr MakewildLayout kVersion4Layout = {
    .board_name = 99,
    .database_dir = 130,
    .max_file_areas = 1105,
    .max_conference = 1107,
    .limit = 32760,
};

inline constexpr MakewildLayout kVersion3Layout = {
    .board_name = 64,
    .database_dir = 95,
    .max_file_areas = 801,
    .max_conference = 803,
    .limit = 1000,
};

// Every field lies inside the block, after the version and clear of the
// others.
constexpr bool FieldsInOrder(const MakewildLayout& layout) {
  return kVersionOffset + 1 + kVersionMaximum <= layout.board_name &&
         layout.board_name + 1 + kBoardNameMaximum <= layout.database_dir &&
         layout.database_dir + 1 + kDatabaseDirMaximum <= layout.max_file_areas &&
         layout.max_file_areas + 2 <= layout.max_conference &&
         layout.max_conference + 2 <= kBlockLength;
}
static_assert(FieldsInOrder(kVersion4Layout));
static_assert(FieldsInOrder(kVersion3Layout));

}  // namespace makewild

// The fields of a block, decoded by the rules above.
struct MakewildFields {
  std::string version;
  int layout = 0;  // 4, 3, or 0 when the version text is neither
  std::string board_name;
  std::string database_dir;
  uint16_t max_file_areas = 0;
  uint16_t max_conference = 0;
};

// Decodes the block (the bytes read from the start of the file). A field
// that lies beyond its end reads as empty or 0, as every field decoder reads
// it. With layout 0 only the version is filled in.
MakewildFields DecodeMakewild(std::string_view block);

}  // namespace freshet

#endif  // FRESHET_BBS_MAKEWILD_FORMAT_H_
