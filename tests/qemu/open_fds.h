#pragma once

#include <dirent.h>

#include <cstddef>

namespace sonvik::vm {

// How many file descriptors the process holds (with the one that lists them).
inline std::size_t CountOpenFds() {
    std::size_t nCount = 0;
    if (DIR* pDir = ::opendir("/proc/self/fd")) {
        while (::readdir(pDir) != nullptr) {
            ++nCount;
        }
        ::closedir(pDir);
    }
    return nCount;
}

}  // namespace sonvik::vm
