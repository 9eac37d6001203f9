#pragma once
// A generated level saved in a scratch project, the veltrane command to export it, and the
// Khronos glTF validator to check what it writes.

#include "applib/levelgen/LevelGen.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VeltraneRun.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs the validator on the files; fails the calling test, saying why, when Node or the
// validator is missing rather than letting it pass unchecked.
inline VeltraneRun RunGltfValidator(const std::vector<std::filesystem::path>& files) {
    const std::string node = VELTRANE_NODE;
    EXPECT_FALSE(node.empty() || node.find("NOTFOUND") != std::string::npos)
        << "Node was not found when the build was configured: run scripts/setup.sh";
    std::string line = ShellQuoted(node) + " " + ShellQuoted(VELTRANE_GLTF_VALIDATE);
    for (const std::filesystem::path& file : files) {
        line += " " + ShellQuoted(file.string());
    }
    return RunShellLine(line);
}

class ExportCliTest : public ::testing::Test {
protected:
    // A generated level of box rooms with doorways, open walls, floor openings, sky and lights.
    std::filesystem::path WriteGeneratedLevel(int sectors) {
        const LevelGenParams params = ProfileParams(LevelProfile::Rooms, sectors, 7);
        LevelBuilder builder = GenerateLevel(params);
        const std::filesystem::path path = project.Path() / "generated.level.json";
        std::string error;
        EXPECT_TRUE(SaveLevelFile(builder.Take(), path, &error)) << error;
        return path;
    }

    ScratchFolder project;
};
