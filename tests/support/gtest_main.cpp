// The main of every GoogleTest program: no display, no sound card, then run the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    // An explicit choice from the caller wins; otherwise tests never need a screen or speakers.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The user's data folder (the saved job list) is never the real one: each test program
    // gets a fresh folder of its own, whatever the caller set.
    std::string data_home =
        (std::filesystem::temp_directory_path() / "velmora-test-data-XXXXXX").string();
    const bool made = mkdtemp(data_home.data()) != nullptr;
    if (made) {
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (made) {
        std::error_code ignored;
        std::filesystem::remove_all(data_home, ignored);
    }
    return result;
}
