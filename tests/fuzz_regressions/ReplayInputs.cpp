// Runs each saved input of one harness's regression folder through the harness. A harness
// aborts on any broken expectation, and the sanitizer build stops at any memory or undefined
// behaviour fault, so a test passes only when the input runs clean.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The harness's regression folder, defined beside each harness's executable: this file is
// compiled once for all of them.
extern const char* const kRegressionFolder;

namespace {

// The harness's regression folder, or VELTRANE_REPLAY_DIR when set (to replay a corpus or a
// folder of findings).
std::filesystem::path InputFolder() {
    const char* other = std::getenv("VELTRANE_REPLAY_DIR");
    return other != nullptr && *other != '\0' ? std::filesystem::path(other)
                                              : std::filesystem::path(kRegressionFolder);
}

std::vector<std::string> SavedInputs() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(InputFolder())) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SavedInput : public ::testing::TestWithParam<std::string> {};

TEST_P(SavedInput, RunsClean) {
    std::ifstream in(InputFolder() / GetParam(), std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that a read past its end is caught.
    std::vector<std::uint8_t> exact(bytes);
    exact.shrink_to_fit();
    EXPECT_EQ(LLVMFuzzerTestOneInput(exact.data(), exact.size()), 0);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Regressions, SavedInput, ::testing::ValuesIn(SavedInputs()), TestName);

TEST(SavedInputs, FolderIsNotEmpty) {
    EXPECT_FALSE(SavedInputs().empty()) << InputFolder();
}

} // namespace
