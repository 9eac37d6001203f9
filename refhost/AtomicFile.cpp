/*
 * Writes the bytes to a uniquely named temporary file, syncs and closes it, then renames it over
 * the target. A failed step after the temporary file exists removes it again, and failures go
 * through one reporter that fills the optional error text and yields false.
 */
#include "refhost/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor closed on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        // Forgotten even when close fails, so the destructor cannot close a number that has since
        // been reused.
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

bool Report(std::string* error, const std::filesystem::path& path, const std::string& what) {
    if (error != nullptr) {
        *error = "cannot write '" + path.string() + "': " + what;
    }
    return false;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // The process id and counter keep concurrent writers apart, and staying in the target's folder
    // keeps the rename within one directory.
    const std::filesystem::path temporary =
        folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter++));
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            return Report(error, path, "not a regular file");
        }
        mode = existing.st_mode & 07777;
    }
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.Get() < 0) {
        return Report(error, path, std::strerror(errno));
    }
    const auto fail = [&](const std::string& what) {
        // The caller's message is already copied into `what`, so close and unlink may overwrite
        // errno.
        file.Close();
        ::unlink(temporary.c_str());
        return Report(error, path, what);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::strerror(errno));
        }
        // A write may be short: if 4 of 10 bytes went out, the next round sends 6 from offset 4.
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.Get()) != 0) {
        return fail(std::strerror(errno));
    }
    // Closing can still report a write error, so it is checked before the old file is replaced.
    if (!file.Close()) {
        return fail(std::strerror(errno));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string what = std::strerror(errno);
        ::unlink(temporary.c_str());
        return Report(error, path, what);
    }
    return true;
}
