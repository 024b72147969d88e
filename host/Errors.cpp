#include "host/Errors.h"

#include <cstring>

namespace host {

std::string WithErrno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace host
