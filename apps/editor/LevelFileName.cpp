/*
 * Turns a typed name into either a path or a refusal, leaving the other one empty.
 */
#include "apps/editor/LevelFileName.h"

#include <QCoreApplication>

namespace editor {

LevelFileName LevelFileNameFor(const QString& typed) {
    const std::filesystem::path path = typed.toStdString();
    const QString name = QString::fromStdString(path.filename().string());
    // A typed maps/ has an empty file name and is refused here.
    if (name.isEmpty() || name == "." || name == "..") {
        return {{}, QCoreApplication::translate("LevelFileName", "'%1' names no file.").arg(typed)};
    }
    if (name.endsWith(".json", Qt::CaseInsensitive)) {
        return {path, {}};
    }
    // A leading dot makes a hidden name, not a suffix.
    const qsizetype dot = name.lastIndexOf('.');
    // demo has no dot and .demo has it at 0, so both get the suffix; demo.cmp has it at 4 and is
    // refused with .cmp named.
    if (dot <= 0) {
        return {path.parent_path() / (path.filename().string() + ".level.json"), {}};
    }
    return {{},
            QCoreApplication::translate("LevelFileName",
                                        "'%1' ends in '%2', which is no level file's suffix. A "
                                        "level is saved as NAME.level.json: type the name "
                                        "without a suffix, or with .level.json.")
                .arg(name, name.mid(dot))};
}

} // namespace editor
