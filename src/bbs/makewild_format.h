// The layout of MAKEWILD.DAT, the board's own configuration. Only its first
// 1280 bytes are read. Numbers are little-endian; texts are counted texts (a
// length byte, then room for the maximum number of characters). The version
// text at the start decides between the version 4 and version 3 layouts.
#ifndef FRESHET_BBS_MAKEWILD_FORMAT_H_
#define FRESHET_BBS_MAKEWILD_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace freshet {

// Where one version's fields lie, and the largest acceptable value of its
// two numbers (maximum file areas, maximum conference).
struct MakewildLayout {
  size_t board_name;      // counted text, maximum 30
  size_t database_dir;    // counted text, maximum 65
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

inline constexpr MakewildLayout kVersion4Layout = {99, 130, 1105, 1107, 32760};
inline constexpr MakewildLayout kVersion3Layout = {64, 95, 801, 803, 1000};

}  // namespace makewild
}  // namespace freshet

#endif  // FRESHET_BBS_MAKEWILD_FORMAT_H_
