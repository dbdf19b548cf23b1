// Opening an input file for reading, with clear texts for files that are not readable media.
#pragma once

#include <atomic>
#include <string>

#include "media/av_holders.h"
#include "media/options.h"

namespace velmora::media {

// Why path cannot be an input, from the file system alone (nothing is opened, so a named pipe
// or a device cannot block the caller): missing, a folder, a named pipe, socket or device, or
// empty. Empty when path names a regular file with content.
std::string input_file_problem(const std::string& path);

// The kind of failure an input that could not be opened gets: missing (not there any more),
// no access (there, but this user may not read it), or refused (there and readable, but not
// media that can be read). Asked after the open failed, so it describes the file as it is now.
FailureKind input_open_failure(const std::string& path);

// Whether streams of this codec are sound or pictures a conversion can use. Text-mode art is
// not: FFmpeg shows any small text file (.txt, .nfo, ...) as a 640x400 "video" of the ANSI
// codec through its tty demuxer, and the bin, xbin, adf and idf demuxers give the BINTEXT, XBIN
// and IDF codecs, which FFmpeg files with its non-media codecs past AV_CODEC_ID_FIRST_UNKNOWN
// (fonts, data). So: no codec id past that mark, and not the ANSI codec.
bool is_media_codec(AVCodecID codec_id);

// Opens path with its stream information read; format_name forces a demuxer when not empty.
// Null and error_text set when input_file_problem() refuses it (before anything is opened), or
// it is not media, or it holds no audio or video stream of a media codec (text-mode art,
// subtitles and data only are refused). When stop is given, every blocking call on the input (the
// open, the stream information and later reads) ends soon after *stop becomes true; the flag must
// outlive the returned context.
InputContextPtr open_input(const std::string& path, const std::string& format_name,
                           std::string& error_text, const std::atomic<bool>* stop = nullptr);

// Index of the best decodable stream of this type of a media codec (attached cover pictures
// are not video), or -1.
int find_main_stream(const AVFormatContext* input, AVMediaType type);

}  // namespace velmora::media
