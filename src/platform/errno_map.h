// The one table that turns a host errno value into the DOS machine's terms.
#ifndef FRESHET_PLATFORM_ERRNO_MAP_H_
#define FRESHET_PLATFORM_ERRNO_MAP_H_

namespace freshet {

struct ErrnoMeaning {
  int dos_error;       // what a DOS service reports (256 + this)
  int failure_number;  // what a run-time failure reports
};

ErrnoMeaning MapErrno(int err);

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ERRNO_MAP_H_
