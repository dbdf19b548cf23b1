/*
 * Shows the progress of conversion tasks on one output stream, in one of three styles. `update`
 * keeps each task's latest text and prints it either as its own line, at most once a second per
 * task, or as part of a single status line, redrawn at most every 200 ms. `task_ended`, `message`
 * and `finish` erase the status line before anything else is written, so other text never runs
 * into it. The width helpers decode UTF-8 by hand and count wide characters as two columns.
 */
#include "app/convert_progress.h"

#include <utility>

namespace velmora::app {
namespace {

// The status line is drawn again at most this often.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// A task's own line, written to a file or pipe, at most this often.
constexpr auto kLineInterval = std::chrono::seconds(1);

// The code point starting at `at` and the bytes it takes; a broken sequence counts as one byte.
std::pair<char32_t, size_t> next_code_point(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The sequence length comes from the lead byte: 0xE4 gives 3, and a stray continuation byte
    // (0x80–0xBF) gives 1.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as one byte, with the lead byte as its code
    // point.
    if (at + length > text.size()) {
        return {lead, 1};
    }
    // Drops the lead byte's length marker bits: for length 3 the mask is 0x7F >> 3 = 0x0F, so 0xE4
    // gives 4.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {lead, 1};
        }
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

bool is_wide(char32_t code) {
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1FAFF) ||
           (code >= 0x20000 && code <= 0x3FFFD);
}

// Back to the start of the line, and the rest of it erased.
constexpr const char* kEraseLine = "\r\033[K";

}  // namespace

int display_width(std::string_view utf8) {
    int width = 0;
    for (size_t at = 0; at < utf8.size();) {
        const auto [code, length] = next_code_point(utf8, at);
        width += is_wide(code) ? 2 : 1;
        at += length;
    }
    return width;
}

std::string cut_to_width(std::string_view utf8, int columns) {
    int width = 0;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto [code, length] = next_code_point(utf8, at);
        const int next_width = width + (is_wide(code) ? 2 : 1);
        // Stops before a character that would overflow the limit: with 5 columns, "ab" and two
        // wide characters take 2 + 2 columns, and the second wide one is left out. A zero or
        // negative limit gives an empty string.
        if (next_width > columns) {
            break;
        }
        width = next_width;
        at += length;
    }
    return std::string(utf8.substr(0, at));
}

ConvertProgress::ConvertProgress(std::ostream& out, ProgressStyle style, int columns)
    : out_(out), style_(style), columns_(columns) {}

void ConvertProgress::update(int task, const std::string& text, Clock::time_point now) {
    // Updates that arrive after a task ended are dropped, so a finished task never comes back into
    // the status line.
    if (ended_.contains(task)) {
        return;
    }
    switch (style_) {
        case ProgressStyle::none:
            return;
        case ProgressStyle::line_per_second: {
            const auto last = last_shown_.find(task);
            // A task's first update has no entry yet and is always printed.
            if (last != last_shown_.end() && now - last->second < kLineInterval) {
                return;
            }
            last_shown_[task] = now;
            out_ << text << std::endl;
            return;
        }
        case ProgressStyle::redrawn_in_place:
            running_[task] = text;
            // The text is stored even when drawing is skipped, so the next draw shows the latest
            // text; the first draw is never delayed.
            if (status_shown_ && now - last_drawn_ < kRedrawInterval) {
                return;
            }
            last_drawn_ = now;
            draw_status();
            return;
    }
}

void ConvertProgress::task_ended(int task, const std::string& line) {
    running_.erase(task);
    ended_.insert(task);
    if (style_ == ProgressStyle::none) {
        return;
    }
    // The status line is erased first so the ended task's line starts at column zero; it is drawn
    // again only while other tasks still run.
    clear_status();
    if (!line.empty()) {
        out_ << line << '\n';
    }
    if (style_ == ProgressStyle::redrawn_in_place && !running_.empty()) {
        draw_status();
    }
    out_.flush();
}

void ConvertProgress::message(std::ostream& stream, const std::string& line) {
    // `out_` is flushed before writing to the other stream so the erase reaches the terminal
    // first; the status line is drawn again only if it was shown before.
    const bool redraw = status_shown_;
    clear_status();
    out_.flush();
    stream << line << std::endl;
    if (redraw && !running_.empty()) {
        draw_status();
    }
}

void ConvertProgress::finish() {
    running_.clear();
    clear_status();
    out_.flush();
}

void ConvertProgress::draw_status() {
    std::string status;
    for (const auto& [task, text] : running_) {
        // Running tasks appear in ascending task number, separated by two spaces.
        status += (status.empty() ? "" : "  ") + text;
    }
    // One column is left free: a line filling the last column makes some terminals wrap.
    out_ << kEraseLine << cut_to_width(status, columns_ - 1) << std::flush;
    status_shown_ = true;
}

void ConvertProgress::clear_status() {
    if (status_shown_) {
        out_ << kEraseLine;
        status_shown_ = false;
    }
}

}  // namespace velmora::app
