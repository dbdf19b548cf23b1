/*
 * Formats durations, sizes and progress for the job list's columns and parses plain decimal
 * integers; each function stands alone and none keeps state.
 */
#include "jobs/text_format.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::jobs {

std::string SecToDate(int64_t Sec) {
    // 3725 seconds gives 5 seconds, 2 minutes and 1 hour, "01:02:05"; 90061 seconds is 25 hours
    // and 61 seconds, and the hours wrap to "01:01:01".
    const int64_t seconds = Sec % 60;
    const int64_t minutes = ((Sec - seconds) / 60) % 60;
    const int64_t hours = ((Sec - seconds - minutes * 60) / 3600) % 24;
    char text[64];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return text;
}

std::string megabyte_text(int64_t bytes) {
    // 1572864 bytes is exactly 1.5 megabytes and prints "1.5MB", since %.15g drops trailing zeros.
    const double megabytes = static_cast<double>(bytes) / 1024.0 / 1024.0;
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(megabytes * 100.0) / 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", rounded);
    return std::string(text) + "MB";
}

std::string duration_text(int64_t duration_us) {
    if (duration_us <= 0) {
        return "N/A";
    }
    return SecToDate(duration_us / 1000000);
}

std::optional<int> parse_decimal_integer(std::string_view text) {
    // "12x", "+5" and "2147483648" give nothing as well.
    if (text.empty() || text == "-") {
        return std::nullopt;
    }
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

std::string progress_text(int64_t current_us, int64_t total_us) {
    if (total_us <= 0) {
        return "N/A";
    }
    // The percentage is truncated: 119 of 120 seconds gives "99%".
    return std::to_string(current_us * 100 / total_us) + "%";
}

}  // namespace velmora::jobs
