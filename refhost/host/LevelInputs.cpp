/*
 * Collects the paths a level depends on, starting from the fixed folders and adding what its names
 * resolve to. Names that resolve to nothing are left out without an error, and a path may appear
 * twice.
 */
#include "refhost/host/LevelInputs.h"

#include "host/Utf16.h"
#include "refhost/project/ProjectFiles.h"

#include <set>

namespace fs = std::filesystem;

std::vector<fs::path> LevelInputs(const RefLevel& level, const fs::path& levelFile,
                                  const fs::path& project) {
    std::vector<fs::path> inputs = LevelInputFiles(levelFile, project);
    // Names may also reach files outside those folders (the project folder itself, or a
    // folder of the level's choosing).
    std::set<int> names;
    // The set holds string indices, so a material shared by many surfaces is looked up once.
    names.insert(level.masterColormap);
    for (const RefSector& sector : level.sectors) {
        names.insert(sector.colormap);
        for (const RefSurface& surface : sector.surfaces) {
            names.insert(surface.material);
        }
    }
    for (const int name : names) {
        if (name == kNoString) {
            continue;
        }
        if (auto file = ResolveProjectFile(project, Utf16ToUtf8(level.strings.View(name)))) {
            inputs.push_back(std::move(*file));
        }
    }
    for (const RefCog& cog : level.cogs) {
        if (cog.script == kNoString) {
            continue;
        }
        // Scripts have their own lookup, so they stay out of the set above and are resolved once
        // per cog.
        if (auto file = ResolveCogScript(project, Utf16ToUtf8(level.strings.View(cog.script)))) {
            inputs.push_back(std::move(*file));
        }
    }
    return inputs;
}
