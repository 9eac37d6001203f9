/*
 * Gives a fuzz harness a real folder on disk to read its inputs from. The folder is created on the
 * first call to Project() and shared by all later inputs of the process.
 */
#pragma once
// A project folder for one fuzzing process (cmp/, mat/ and cog/ inside), removed at exit.

#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

class FuzzProject {
public:
    FuzzProject() {
        // The process id keeps fuzzers running side by side out of each other's files.
        root_ = std::filesystem::temp_directory_path() /
                ("veltrane-fuzz-" + std::to_string(static_cast<long>(getpid())));
        for (const char* folder : {"cmp", "mat", "cog"}) {
            std::filesystem::create_directories(root_ / folder);
        }
    }
    ~FuzzProject() {
        // The non-throwing overload is used because an exception leaving a destructor would end
        // the process.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FuzzProject(const FuzzProject&) = delete;
    FuzzProject& operator=(const FuzzProject&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    void Write(const std::filesystem::path& relative, const std::uint8_t* data, std::size_t size) {
        // Truncating drops the tail of a longer earlier input.
        std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }

private:
    std::filesystem::path root_;
};

// The process's project folder, made at first use.
inline FuzzProject& Project() {
    static FuzzProject project;
    return project;
}
