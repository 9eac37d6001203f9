#pragma once
// Notices when the open level's file is changed on disk by another program (a `veltrane bake`
// in a terminal, a version control checkout). The editor's own saves are not news: after each,
// the file as written is tracked again. Programs that replace a file by renaming a new one over
// it (as every writer here does) are seen too: the folder is watched as well as the file.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <optional>

namespace editor {

class LevelFileWatch : public QObject {
    Q_OBJECT

public:
    explicit LevelFileWatch(QObject* parent = nullptr);

    // The file as it is on disk now is the level's, as loaded or saved; later changes are news.
    void Track(const std::filesystem::path& level);

signals:
    // Once per change, after the writer has settled; only a further change is news again.
    void changedOnDisk();
    // The file is no longer there (deleted, or renamed away).
    void removedFromDisk();

private:
    // What tells one version of the file from another without reading it.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> StampOf(const std::filesystem::path& path);
    void Check();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    std::filesystem::path level_;
    std::optional<Stamp> known_; // nullopt: the file was not there
};

} // namespace editor
