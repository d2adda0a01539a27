#include "bbs/makewild_format.h"

#include "bbs/field_decoders.h"

namespace freshet {

MakewildFields DecodeMakewild(std::string_view block) {
  MakewildFields fields;
  fields.version = GetCountedText(block, makewild::kVersionOffset, makewild::kVersionMaximum).text;
  const MakewildLayout* layout = nullptr;
  if (fields.version.starts_with('4')) {
    fields.layout = 4;
    layout = &makewild::kVersion4Layout;
  } else if (fields.version.find("3.") != std::string::npos) {
    fields.layout = 3;
    layout = &makewild::kVersion3Layout;
  } else {
    return fields;
  }
  fields.board_name = GetCountedText(block, layout->board_name, makewild::kBoardNameMaximum).text;
  fields.database_dir =
      GetCountedText(block, layout->database_dir, makewild::kDatabaseDirMaximum).text;
  fields.max_file_areas = GetWord(block, layout->max_file_areas);
  fields.max_conference = GetWord(block, layout->max_conference);
  // A number above the layout's limit counts as missing.
  if (fields.max_file_areas > layout->limit) fields.max_file_areas = 0;
  if (fields.max_conference > layout->limit) fields.max_conference = 0;
  return fields;
}

}  // namespace freshet
