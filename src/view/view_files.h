// Reading a bulletin and writing the viewer's output file.
#ifndef FRESHET_VIEW_VIEW_FILES_H_
#define FRESHET_VIEW_VIEW_FILES_H_

#include <string>
#include <string_view>

namespace freshet {

// Reads every byte of the file at path. On failure returns false and sets
// error to the system's reason (e.g. "No such file or directory").
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Writes bytes as the file at path: first into a new temporary file in the
// same directory, which then takes the place of path. So path is either as
// it was or complete, and no temporary file is left behind. On failure
// returns false and sets error to the system's reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error);

// Writes every byte to the descriptor, resuming after interruptions.
bool WriteAll(int fd, std::string_view bytes, std::string* error);

// True when both paths name one existing file (the same device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

// The last component of path ("DISP/NEWFILES.BBS" gives "NEWFILES.BBS").
std::string BaseName(const std::string& path);

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_FILES_H_
