// How `velmora --convert` shows its tasks' progress. On a terminal one status line, the running
// tasks side by side, is redrawn in place; written to a file or a pipe, each task gets a line of
// its own at most once a second, so a log stays short and readable.
#pragma once

#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace velmora::app {

enum class ProgressStyle { redrawn_in_place, line_per_second, none };

// The columns a text takes on a terminal: East Asian wide characters take two.
int display_width(std::string_view utf8);

// The text cut to at most `columns` columns, whole characters only.
std::string cut_to_width(std::string_view utf8, int columns);

class ConvertProgress {
  public:
    using Clock = std::chrono::steady_clock;

    // `columns`: the terminal's width, for the status line.
    ConvertProgress(std::ostream& out, ProgressStyle style, int columns);

    // A task's progress text ("[1/2] clip.mp4: 45% 00:00:12 3.10MB").
    void update(int task, const std::string& text, Clock::time_point now);
    // A task has ended: its last text is no longer shown; `line` (if any) is printed to stay.
    void task_ended(int task, const std::string& line);
    // A line on another stream (standard error) that shares the terminal: the status line is
    // taken away first and drawn again after it.
    void message(std::ostream& stream, const std::string& line);
    // Takes the status line away for good (before the summary).
    void finish();

  private:
    void draw_status();
    void clear_status();

    std::ostream& out_;
    ProgressStyle style_;
    int columns_;
    std::map<int, std::string> running_;  // task -> its latest text
    std::set<int> ended_;
    std::map<int, Clock::time_point> last_shown_;
    Clock::time_point last_drawn_{};
    bool status_shown_ = false;
};

}  // namespace velmora::app
