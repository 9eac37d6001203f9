#pragma once
// The file Save As writes for a name as the user typed it, decided before anything is asked
// about it, so that a question names the file that would be replaced.

#include <QString>
#include <filesystem>

namespace editor {

struct LevelFileName {
    std::filesystem::path path; // empty when refused
    QString refusal;            // why, in words, when refused
};

// A name without a suffix gets ".level.json"; a name ending in ".json" (".level.json" by
// convention) is taken as it is; any other suffix is refused rather than buried under another
// (never "demo.cmp.level.json").
LevelFileName LevelFileNameFor(const QString& typed);

} // namespace editor
