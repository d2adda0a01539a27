// The host's files: its folders and the files opened in them, the one way
// the program reaches anything on the disk.
#ifndef FRESHET_PLATFORM_FILE_SYSTEM_H_
#define FRESHET_PLATFORM_FILE_SYSTEM_H_

#include "platform/folders.h"
#include "platform/open_files.h"

namespace freshet {

class FileSystem : public Folders, public OpenFiles {};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_FILE_SYSTEM_H_
