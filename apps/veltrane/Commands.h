#pragma once
// The subcommands of the veltrane tool. Each returns the process exit status.

#include "applib/export/ExportLevel.h"
#include "apps/veltrane/PluginSession.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exitcode {
inline constexpr int kOk = 0;
inline constexpr int kFileError = 1; // a level, resource or output could not be read or written
inline constexpr int kUsage = 2;
inline constexpr int kStopped = 3; // the user said No, or a dialog message stopped the command
} // namespace exitcode

struct LevelOptions {
    std::filesystem::path level;
    std::optional<std::filesystem::path> project; // default: the level's folder
    std::optional<std::filesystem::path> output;  // default: the level itself
    int threads = 0;                              // 0: all cores
};

struct WindowOptions {
    std::vector<std::pair<std::string, std::string>> settings; // --set NAME=VALUE, in order
    bool saveSettings = false;
    CleaveAnswer answer = CleaveAnswer::Ask;
    std::optional<std::filesystem::path> png;
};

enum class BakeScope { All, Selected, Layers };
enum class LightKind { Sun, Sky, Anchor };

struct RenderSettings {
    bool top = false;
    int width = 1280;
    int height = 800;
};

int RunInfo(const LevelOptions& options);
int RunBake(const LevelOptions& options, const WindowOptions& window, BakeScope scope);
int RunCleave(const LevelOptions& options, const WindowOptions& window);
int RunSettings(const LevelOptions& options, const WindowOptions& window);
int RunLight(const LevelOptions& options, LightKind kind);
int RunRender(const LevelOptions& options, const RenderSettings& render);
int RunExport(const LevelOptions& options, const ExportOptions& exportOptions);
// Renders the host's level as it is now; false, after printing the fault, when the PNG cannot be
// written.
// `inputs`: the files the command read, which the picture may not be.
bool RenderTo(IHostEditor& host, const std::filesystem::path& png, const RenderSettings& settings,
              const std::vector<std::filesystem::path>& inputs = {});
// Exports the host's level, printing the notes, warnings and a summary; false, after printing
// the fault, when the file cannot be written.
// `inputs`: the files the command read, which the output may not be.
bool ExportTo(IHostEditor& host, const std::filesystem::path& out, const ExportOptions& options,
              const std::vector<std::filesystem::path>& inputs = {});
// `settings` go into the tool window before "Cleave All Shadows" and "Bake All" (the defaults
// without them), as `bake --set` puts them.
int RunDemo(const std::filesystem::path& folder, int threads,
            const std::vector<std::pair<std::string, std::string>>& settings,
            const RenderSettings& render);
