// SPDX-License-Identifier: ISC
// The one kind of failure the host reports to its user: a message that says what failed, with
// which file or option, why, and what to do about it, printed by main() before a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Prints "vibrato-host: warning: <text>" on standard error: something the user should know that
// does not stop the command.
void Warn(const std::string& text);

// "what: <text of errno>", for failures of system calls.
std::string WithErrno(const std::string& what, int error);

// What a Windows error code of the platform's profile and registry functions means, in words.
std::string WindowsErrorText(unsigned long code);

// The file that holds the registry of the machine root, for messages.
std::string RegistryStoreFile();

}  // namespace host
