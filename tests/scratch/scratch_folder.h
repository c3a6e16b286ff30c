#pragma once
// A folder of its own, in the system's temporary folder, for the files a test process writes:
// made at first use and removed with everything in it when the process's tests end, so that
// running the suite leaves nothing behind. ctest runs each test in a process of its own, and
// several at once: the process id keeps their folders apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace rsn::test {

class ScratchFolder : public testing::Environment {
public:
    // The folder, with a trailing slash.
    static const std::string& Path() {
        static const std::string path = [] {
            const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                                 ("rsneuron-tests-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
            return folder.string() + "/";
        }();
        return path;
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(Path(), ignored);
    }
};

// Registers the folder's removal with GoogleTest, once per test program.
inline const testing::Environment* const kScratchFolder =
    testing::AddGlobalTestEnvironment(new ScratchFolder);

} // namespace rsn::test
