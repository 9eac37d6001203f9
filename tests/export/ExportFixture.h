#pragma once
// Small levels in a project with the renderer tests' colormap and materials, exported to glTF
// and read back, with the level's own numbers to compare against.

#include "applib/export/ExportLevel.h"
#include "applib/export/GltfAxes.h"
#include "refhost/builder/LevelBuilder.h"
#include "scene/SurfaceColors.h"
#include "settings/SettingsCog.h"
#include "tests/export/GltfReadBack.h"
#include "tests/render/RenderFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// A corner light that differs at every corner of the level, so that a colour read back can
// only have come from its own corner.
inline CornerLight DistinctLight(int sector, int surface, int corner) {
    const float base = 0.001f * static_cast<float>(sector * 100 + surface * 10 + corner + 1);
    return {base * 0.5f, base, base * 0.75f, base * 0.25f};
}

inline bool Near(const float3& a, const float3& b, float tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

inline std::string Text(const float3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

class ExportTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::filesystem::create_directory(project.Path() / "cog");
    }

    // Gives every corner of the built level its own light.
    void LightEveryCornerDistinctly() {
        RefLevel& level = builder.Level();
        for (std::size_t s = 0; s < level.sectors.size(); ++s) {
            for (std::size_t j = 0; j < level.sectors[s].surfaces.size(); ++j) {
                RefSurface& surface = level.sectors[s].surfaces[j];
                for (std::size_t k = 0; k < surface.light.size(); ++k) {
                    surface.light[k] = DistinctLight(static_cast<int>(s), static_cast<int>(j),
                                                     static_cast<int>(k));
                }
            }
        }
    }

    // Stores bake settings in the open level, as a bake with them would have left it.
    void StoreSettings(int gammaCorrect, int smoothingAngle) {
        BakeSettings settings;
        settings.gamma_correct = gammaCorrect;
        settings.normal_smoothing_angle = smoothingAngle;
        SaveSettings(host, settings);
        ASSERT_GE(FindSettingsCog(host), 0);
    }

    ExportResult Export(const ExportOptions& options = {}, const std::string& name = "out.glb") {
        out = project.Path() / name;
        return ExportLevel(host, options, out);
    }

    // Exports and reads the file back; fails the test when either goes wrong.
    ReadBack ExportAndRead(const ExportOptions& options = {}, const std::string& name = "out.glb") {
        const ExportResult result = Export(options, name);
        EXPECT_TRUE(result.ok) << result.error;
        ReadBack back = ReadGltfFile(out);
        EXPECT_EQ(back.error, "");
        return back;
    }

    // The level's corner as stored, by sector, surface and corner position.
    float3 CornerPosition(int s, int j, int k) {
        const RefSector& sector = host.Level().sectors[static_cast<std::size_t>(s)];
        const RefSurface& surface = sector.surfaces[static_cast<std::size_t>(j)];
        const Vec3d& p =
            sector.vertices[static_cast<std::size_t>(surface.corners[static_cast<std::size_t>(k)])];
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }

    CornerLight StoredLight(int s, int j, int k) {
        return host.Level()
            .sectors[static_cast<std::size_t>(s)]
            .surfaces[static_cast<std::size_t>(j)]
            .light[static_cast<std::size_t>(k)];
    }

    float3 SurfaceNormal(int s, int j) {
        double n[3] = {0.0, 0.0, 0.0};
        EXPECT_GE(host.GetLevel()->GetSurfaceNormal(s, j, n), 0);
        return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
    }

    std::filesystem::path out;
};
