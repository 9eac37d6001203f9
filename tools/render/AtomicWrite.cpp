/*
 * Runs the caller's writer on a temporary file and renames the result over the target. Sharing the
 * target's folder keeps both names on one file system, which the rename relies on.
 */
#include "tools/render/AtomicWrite.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& out,
                         const std::function<bool(std::ostream&)>& write, std::string* error) {
    std::filesystem::path temporary = out;
    temporary += ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            SetError(error,
                     std::string("cannot open the file for writing: ") + std::strerror(errno));
            return false;
        }
        const bool made = write(file);
        // Closing flushes the last buffered bytes, so the check after it also sees late write
        // errors. It also ends the writing before the file is removed or renamed.
        file.close();
        if (!made || !file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            SetError(error, "writing the file failed");
            return false;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, out, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        SetError(error, "cannot replace the file: " + renamed.message());
        return false;
    }
    return true;
}
