#include "refhost/files/AtomicFile.h"

#include "refhost/files/CleanupOnSignal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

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
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// A file this process made and must remove again unless Keep() is called: on destruction, and
// on SIGINT or SIGTERM in between.
class OwnedFile {
public:
    explicit OwnedFile(fs::path path) : path_(std::move(path)), slot_(ArmCleanupOnSignal(path_)) {}
    ~OwnedFile() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
        DisarmCleanupOnSignal(slot_);
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    void Keep() { kept_ = true; }

private:
    fs::path path_;
    int slot_;
    bool kept_ = false;
};

std::string Fault(const fs::path& path, const std::string& what) {
    return "cannot write '" + path.string() + "': " + what;
}

bool Report(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

std::function<void(std::size_t)>& AfterRenameHook() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

// One file of a write: where it goes, its staging file once made, and whether the target
// existed before (a new file is removed again when the write as a whole fails).
struct Staged {
    fs::path named;  // as the caller named it, for messages
    fs::path target; // where links lead: the file replaced
    fs::path staging;
    std::optional<OwnedFile> owned;
    bool targetExisted = false;
};

// Creates the staging file beside `target` under a name that no other writer holds, writes
// `bytes` and flushes them to disk.
bool Stage(Staged& file, std::string_view bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder =
        file.target.parent_path().empty() ? fs::path(".") : file.target.parent_path();
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(file.target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        file.targetExisted = true;
    }
    int fd = -1;
    // A name left by an earlier process of the same id is stepped over, never reused.
    // (`file.target` is where links lead: the staging file lies beside the file it replaces.)
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        file.staging = folder / ("." + file.target.filename().string() + ".tmp-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fd = ::open(file.staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    FileDescriptor descriptor(fd);
    if (fd < 0) {
        return Report(error, Fault(file.named, std::strerror(errno)));
    }
    file.owned.emplace(file.staging);
    // The mode given to open() is narrowed by the umask; a replaced file keeps its own bits.
    if (file.targetExisted && ::fchmod(fd, mode) != 0) {
        return Report(error, Fault(file.named, std::strerror(errno)));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Report(error, Fault(file.named, std::strerror(errno)));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || !descriptor.Close()) {
        return Report(error, Fault(file.named, std::strerror(errno)));
    }
    return true;
}

// Makes the rename itself durable: the folder's entry is flushed too.
void SyncFolder(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

fs::path WriteTarget(const fs::path& path) {
    fs::path at = path;
    // As many links as the system itself follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return at;
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) {
            return path;
        }
        const fs::path next(std::string(text, static_cast<std::size_t>(length)));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return path;
}

std::string CheckOutputPath(const fs::path& named, std::span<const fs::path> inputs) {
    const fs::path target = WriteTarget(named);
    struct stat out {};
    if (::stat(target.c_str(), &out) != 0) {
        if (errno == ELOOP) {
            return std::strerror(errno);
        }
        // Nothing there yet. A missing folder is said now, before any work is done for a file
        // that could not be placed; other faults show when the file is staged.
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        struct stat parent {};
        if (::stat(folder.c_str(), &parent) != 0) {
            return std::strerror(errno);
        }
        return S_ISDIR(parent.st_mode) ? std::string() : std::strerror(ENOTDIR);
    }
    if (!S_ISREG(out.st_mode)) {
        return S_ISDIR(out.st_mode) ? "it is a folder" : "not a regular file";
    }
    for (const fs::path& input : inputs) {
        struct stat in {};
        if (::stat(input.c_str(), &in) == 0 && SameFile(in, out)) {
            return "it is the input file '" + input.string() + "'";
        }
    }
    // The rename would replace a file that may not be written: say so rather than go round
    // the protection. A file no one may write counts as read-only for the superuser too, who
    // could write anything.
    const bool noWriteBits = (out.st_mode & 0222) == 0;
    if (noWriteBits || ::access(target.c_str(), W_OK) != 0) {
        if (!noWriteBits && errno == EROFS) {
            return std::strerror(errno);
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(out.st_mode & 07777));
        return std::string("it is read-only (mode ") + mode + ")";
    }
    return {};
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string* error,
                         std::span<const fs::path> inputs) {
    const OutputFile file{path, bytes};
    return WriteFilesAtomically(std::span<const OutputFile>(&file, 1), error, inputs);
}

bool WriteFilesAtomically(std::span<const OutputFile> files, std::string* error,
                          std::span<const fs::path> inputs) {
    std::vector<Staged> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const std::string problem = CheckOutputPath(files[i].path, inputs); !problem.empty()) {
            return Report(error, Fault(files[i].path, problem));
        }
        for (std::size_t j = 0; j < i; ++j) {
            std::error_code fault;
            if (fs::weakly_canonical(files[j].path, fault) ==
                fs::weakly_canonical(files[i].path, fault)) {
                return Report(error, Fault(files[i].path, "named twice in one write"));
            }
        }
        staged[i].named = files[i].path;
        staged[i].target = WriteTarget(files[i].path);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!Stage(staged[i], files[i].bytes, error)) {
            return false;
        }
    }
    // New files already in place are taken back if a later one fails or a signal comes.
    std::vector<std::optional<OwnedFile>> placed(files.size());
    for (std::size_t i = 0; i < staged.size(); ++i) {
        Staged& file = staged[i];
        if (!file.targetExisted) {
            placed[i].emplace(file.target);
        }
        if (::rename(file.staging.c_str(), file.target.c_str()) != 0) {
            const std::string what = std::strerror(errno);
            if (placed[i]) {
                placed[i]->Keep(); // nothing of ours reached the target
            }
            return Report(error, Fault(file.named, what));
        }
        file.owned->Keep();
        SyncFolder(file.target);
        if (AfterRenameHook()) {
            AfterRenameHook()(i + 1);
        }
    }
    for (std::optional<OwnedFile>& file : placed) {
        if (file) {
            file->Keep();
        }
    }
    return true;
}

void SetAfterRenameHookForTesting(std::function<void(std::size_t renamed)> hook) {
    AfterRenameHook() = std::move(hook);
}
