#include "apps/veltrane/LevelSession.h"

#include "apps/veltrane/OutputChecks.h"
#include "host/Utf16.h"
#include "refhost/levelfile/LevelFile.h"
#include "refhost/project/ProjectFiles.h"

#include <iostream>

void PrintHostMessage(int level, std::u16string_view text) {
    const char* prefix = level == kHostMessage_Error     ? "error: "
                         : level == kHostMessage_Warning ? "warning: "
                                                         : "info: ";
    std::cout << prefix << Utf16ToUtf8(text) << std::endl;
}

LevelCounts CountSurfacesAndVertices(const RefLevel& level) {
    LevelCounts counts;
    for (const RefSector& sector : level.sectors) {
        counts.surfaces += sector.surfaces.size();
        for (const RefSurface& surface : sector.surfaces) {
            counts.vertices += surface.corners.size();
        }
    }
    return counts;
}

bool LevelSession::Open(const LevelOptions& options) {
    levelPath_ = options.level;
    LevelLoadResult loaded = LoadLevelFile(options.level);
    if (!loaded.ok) {
        std::cout << "error: " << options.level.string() << ": " << loaded.error << std::endl;
        return false;
    }
    for (const std::string& warning : loaded.warnings) {
        std::cout << "warning: " << options.level.string() << ": " << warning << std::endl;
    }
    std::filesystem::path project = options.project.value_or(options.level.parent_path());
    if (project.empty()) {
        project = ".";
    }
    project_ = project;
    host_ = std::make_unique<RefHost>(std::move(loaded.level), project);
    host_->SetMessageCallback(&PrintHostMessage);
    return true;
}

std::vector<std::filesystem::path> LevelSession::Inputs() const {
    return LevelInputFiles(levelPath_, project_);
}

bool LevelSession::CheckOutputs(const std::vector<std::filesystem::path>& outputs) const {
    return CheckCommandOutputs(outputs, Inputs());
}

bool LevelSession::Save(const LevelOptions& options) {
    const std::filesystem::path target = options.output.value_or(options.level);
    // Saving over the level is what a command without -o does; any other target must be none
    // of the inputs.
    std::vector<std::filesystem::path> inputs = Inputs();
    if (!options.output) {
        inputs.erase(inputs.begin());
    }
    std::string error;
    if (!SaveLevelFile(host_->Level(), target, &error, inputs)) {
        std::cout << "error: " << target.string() << ": " << error << std::endl;
        return false;
    }
    return true;
}

void LevelSession::PrintStoredSettings() const {
    for (const RefCog& cog : host_->Level().cogs) {
        if (host_->Level().strings.View(cog.script) != u"veltrane_settings.cog") {
            continue;
        }
        std::cout << "settings:\n";
        for (const RefCogSymbol& symbol : cog.symbols) {
            const char16_t* value = host_->Level().strings.Get(symbol.value);
            std::cout << "  " << symbol.name << " = " << (value ? Utf16ToUtf8(value) : "(none)")
                      << "\n";
        }
        std::cout << std::flush;
        return;
    }
    std::cout << "settings: none stored in the level" << std::endl;
}
