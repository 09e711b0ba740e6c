#pragma once
// An environment variable set (or removed) for the life of the object and
// put back as it was afterwards. The environment is the process's own:
// only for code that runs while no other thread reads it.

#include <optional>
#include <string>

namespace tunox {

class ScopedEnvironmentVariable {
public:
    // `value` empty (std::nullopt): the variable is removed for the while.
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace tunox
