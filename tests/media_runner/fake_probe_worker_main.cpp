// The probe worker executable of the probe tests: the probe worker mode on the real probe,
// except for files named to misbehave: "...crash..." aborts the worker as a demuxer that
// crashes would, "...hang..." never answers.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "media/probe_worker.h"

int main() {
    return velmora::media::probe_worker_main_with(
        [](const std::string& path, const std::string& format_name) {
            const std::string name = std::filesystem::path(path).filename().string();
            if (name.find("crash") != std::string::npos) {
                std::abort();
            }
            if (name.find("hang") != std::string::npos) {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::hours(1));
                }
            }
            return velmora::media::probe_file(path, format_name);
        });
}
