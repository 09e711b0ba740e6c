/*
 * Remembers the variable's earlier value, if it had one, then sets the new value; the destructor
 * restores the earlier value, or unsets the variable when there was none.
 */
#pragma once
// Sets an environment variable for the life of the object.

#include <cstdlib>
#include <string>

namespace tunox::test {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        // An earlier value that is set but empty still counts as set and is restored.
        if (const char* old = std::getenv(name_.c_str())) old_ = old, hadOld_ = true;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace tunox::test
