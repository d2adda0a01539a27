// The process's environment variables.
#ifndef FRESHET_PLATFORM_ENVIRONMENT_H_
#define FRESHET_PLATFORM_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace freshet {

class Environment {
 public:
  virtual ~Environment() = default;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ENVIRONMENT_H_
