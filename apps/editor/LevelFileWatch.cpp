/*
 * Turns raw file-system notices into one signal per real change of the level's file. Notices from
 * the file or its folder only start a timer; when it runs out, Check compares a fresh stamp of the
 * file with the one last known and signals if they differ. Track sets that known stamp, so it has
 * to be called again after each write that should not be reported.
 */
#include "apps/editor/LevelFileWatch.h"

#include <QString>
#include <sys/stat.h>

namespace editor {
namespace {

// A writer may take a few steps (write, flush, rename); the file is looked at once they are done.
constexpr int kSettleMs = 200;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

LevelFileWatch::LevelFileWatch(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &LevelFileWatch::Check);
    // Each notice restarts the timer: a burst with 50 ms gaps ends in one Check, 200 ms after the
    // last.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_,
            qOverload<>(&QTimer::start));
}

std::optional<LevelFileWatch::Stamp> LevelFileWatch::StampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                 static_cast<std::int64_t>(info.st_size),
                 static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                     info.st_mtim.tv_nsec};
}

void LevelFileWatch::Track(const std::filesystem::path& level) {
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
    // Drops a check still pending for what was tracked before.
    settle_.stop();
    level_ = level;
    known_ = StampOf(level);
    if (level.empty()) {
        return;
    }
    const std::filesystem::path folder = level.parent_path().empty() ? "." : level.parent_path();
    watcher_.addPath(PathText(folder));
    if (known_) {
        watcher_.addPath(PathText(level));
    }
}

void LevelFileWatch::Check() {
    if (level_.empty()) {
        return;
    }
    const std::optional<Stamp> now = StampOf(level_);
    // A file renamed over the old one is a new file: the watch follows it.
    if (now && !watcher_.files().contains(PathText(level_))) {
        watcher_.addPath(PathText(level_));
    }
    // Two nullopts are equal as well, so a file that stays missing is reported once.
    if (now == known_) {
        return;
    }
    known_ = now;
    if (now) {
        emit changedOnDisk();
    } else {
        emit removedFromDisk();
    }
}

} // namespace editor
