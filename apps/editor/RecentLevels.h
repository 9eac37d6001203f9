#pragma once
// File -> Open Recent: the levels opened or saved last, newest first, remembered between runs.
// A level that has gone from disk leaves the list when it is chosen.

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <functional>

class QMenu;
class QWidget;

namespace editor {

class RecentLevels : public QObject {
    Q_OBJECT

public:
    static constexpr int kMost = 8;

    // `open` opens a chosen level as File -> Open does and says whether it did.
    RecentLevels(QWidget* parent, std::function<bool(const QString&)> open);

    QMenu* Menu() const { return menu_; }
    // Puts the level at the top of the list (by its absolute path).
    void Add(const std::filesystem::path& level);
    void Forget(const QString& level);
    QStringList Levels() const;

private:
    void Choose(const QString& level);
    void Rebuild();

    QMenu* menu_;
    std::function<bool(const QString&)> open_;
};

} // namespace editor
