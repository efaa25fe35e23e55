#pragma once

#include <stdexcept>
#include <string>

namespace foundation {

// The base of every error the system throws: a domain that names the layer or module,
// a code inside that domain and a description meant for people (already localised).
class Error : public std::exception {
public:
    Error(std::string domain, int code, std::string localizedDescription);

    const std::string& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    const std::string& localizedDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string domain_;
    int code_;
    std::string description_;
};

}  // namespace foundation
