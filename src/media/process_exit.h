// Ending a process whose work is done.
#pragma once

namespace velmora::media {

// Flushes the standard streams and ends the process with status, without the finalizers of
// the libraries: for the two hundred libraries FFmpeg and Qt bring they take several
// milliseconds, and nothing of them is left to write once every file is closed. A build with
// AddressSanitizer ends normally, so that its leak check runs.
[[noreturn]] void leave_process(int status);

}  // namespace velmora::media
