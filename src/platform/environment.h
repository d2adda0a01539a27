// The process's environment: its variables and its working directory, both
// given by whoever started it (a shell, cron, `env --chdir` in a unit).
#ifndef FRESHET_PLATFORM_ENVIRONMENT_H_
#define FRESHET_PLATFORM_ENVIRONMENT_H_

#include <optional>
#include <string>

#include "common/host_error.h"

namespace freshet {

class Environment {
 public:
  virtual ~Environment() = default;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // The working directory's path, as the host keeps it: absolute, with no
  // symlink, "." or ".." in it.
  virtual HostError WorkingDirectory(std::string* path) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ENVIRONMENT_H_
