/*
 * Flushes the C++ and C stream buffers, then exits skipping atexit handlers and static
 * destructors, except under AddressSanitizer.
 */
#include "media/process_exit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velmora::media {

void leave_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    std::exit(status);
#else
    _exit(status);
#endif
}

}  // namespace velmora::media
