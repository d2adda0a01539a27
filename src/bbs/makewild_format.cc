/*
 * Decodes the configuration block in two steps: the version text, at the same place in every
 * version, picks a layout, and that layout gives the offsets and the limit for the other fields.
 */
#include "bbs/makewild_format.h"

#include "common/coding.h"

namespace freshet {

MakewildFields DecodeMakewild(std::string_view block) {
  MakewildFields fields;
  fields.version =
      std::string(ReadCountedText(block, makewild::kVersionOffset, makewild::kVersionMaximum));
  const MakewildLayout* layout = nullptr;
  // Tested first, so a text such as "4.3.1" is version 4 although it contains "3.".
  if (fields.version.starts_with('4')) {
    fields.layout = 4;
    layout = &makewild::kVersion4Layout;
  } else if (fields.version.find("3.") != std::string::npos) {
    fields.layout = 3;
    layout = &makewild::kVersion3Layout;
  } else {
    return fields;
  }
  fields.board_name =
      std::string(ReadCountedText(block, layout->board_name, makewild::kBoardNameMaximum));
  fields.database_dir =
      std::string(ReadCountedText(block, layout->database_dir, makewild::kDatabaseDirMaximum));
  fields.max_file_areas = ReadFixed16(block, layout->max_file_areas);
  fields.max_conference = ReadFixed16(block, layout->max_conference);
  // A number above the layout's limit counts as missing.
  if (fields.max_file_areas > layout->limit) fields.max_file_areas = 0;
  // In version 3, 1000 is kept and 1001 becomes 0.
  if (fields.max_conference > layout->limit) fields.max_conference = 0;
  return fields;
}

}  // namespace freshet
