#include "apps/editor/RecentLevels.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace editor {
namespace {

constexpr const char* kRecentSetting = "recentLevels";

// Where a level lies, shortened the way a user reads it: ~ for the home folder.
QString FolderText(const QString& level) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(level).absolutePath());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (folder == home || folder.startsWith(home + QDir::separator())) {
        return "~" + folder.mid(home.size());
    }
    return folder;
}

} // namespace

RecentLevels::RecentLevels(QWidget* parent, std::function<bool(const QString&)> open)
    : QObject(parent), menu_(new QMenu(tr("Open &Recent"), parent)), open_(std::move(open)) {
    menu_->setObjectName("recentLevels");
    Rebuild();
}

QStringList RecentLevels::Levels() const {
    return QSettings().value(kRecentSetting).toStringList();
}

void RecentLevels::Add(const std::filesystem::path& level) {
    const QString path = QFileInfo(QString::fromStdString(level.string())).absoluteFilePath();
    QStringList levels = Levels();
    levels.removeAll(path);
    levels.prepend(path);
    while (levels.size() > kMost) {
        levels.removeLast();
    }
    QSettings().setValue(kRecentSetting, levels);
    Rebuild();
}

void RecentLevels::Forget(const QString& level) {
    QStringList levels = Levels();
    if (levels.removeAll(level) > 0) {
        QSettings().setValue(kRecentSetting, levels);
        Rebuild();
    }
}

void RecentLevels::Choose(const QString& level) {
    // A level that could not be opened stays listed unless it is gone: a level that does not
    // load today may be mended tomorrow.
    if (!open_(level) && !QFileInfo::exists(level)) {
        Forget(level);
    }
}

void RecentLevels::Rebuild() {
    menu_->clear();
    const QStringList levels = Levels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString& level = levels[i];
        // The number is the entry's key; the name first, where the eye looks for it.
        const QString text = QStringLiteral("&%1  %2  (%3)")
                                 .arg(i + 1)
                                 .arg(QFileInfo(level).fileName().replace('&', "&&"),
                                      FolderText(level).replace('&', "&&"));
        QAction* action = menu_->addAction(text);
        action->setStatusTip(level);
        action->setToolTip(level);
        action->setData(level);
        connect(action, &QAction::triggered, this, [this, level] { Choose(level); });
    }
    menu_->addSeparator();
    QAction* clear = menu_->addAction(tr("&Clear Recent Levels"));
    clear->setObjectName("clearRecentLevels");
    clear->setEnabled(!levels.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        QSettings().remove(kRecentSetting);
        Rebuild();
    });
    menu_->setEnabled(!levels.isEmpty());
}

} // namespace editor
