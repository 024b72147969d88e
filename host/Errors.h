// The one kind of failure the host reports to its user: a message that says what went wrong with
// which file or option, printed by main() before a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "what: <text of errno>", for failures of system calls.
std::string WithErrno(const std::string& what, int error);

}  // namespace host
