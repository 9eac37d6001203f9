// Writes the seed corpora of the fuzz harnesses with the project's own generators: levels from
// the level builder and the demo project, the demo colormap and materials, the settings and demo
// cog scripts, and the settings values as the plug-in saves them.
//
// Usage: fuzz_make_seeds OUT_DIR   (makes OUT_DIR/<harness>/seed-N for every harness)
#include "applib/demo/DemoLevel.h"
#include "applib/demo/DemoMaterials.h"
#include "applib/demo/DemoPalette.h"
#include "applib/demo/DemoProject.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/levelfile/LevelFile.h"
#include "scene/SceneRecords.h"
#include "settings/SettingsCog.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters one for one and adds no terminator, so a seed holds exactly the text that
// a harness will be given.
Bytes FromText(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One corpus directory. Each Add writes the next number, seed-0, seed-1 and so on, so a second run
// into the same OUT_DIR overwrites files of the same number and leaves others in place.
class SeedWriter {
public:
    explicit SeedWriter(std::filesystem::path dir) : dir_(std::move(dir)) {
        // An existing directory is no error; a failure to make one throws instead of turning
        // main's ok false.
        std::filesystem::create_directories(dir_);
    }
    bool Add(const Bytes& bytes) {
        // The number advances even when the write fails. Binary mode keeps line feeds as single
        // bytes on Windows too.
        std::ofstream out(dir_ / ("seed-" + std::to_string(count_++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return out.good();
    }

private:
    std::filesystem::path dir_;
    int count_ = 0;
};

// Serves every light of the small levels, the sun included: only position and flags vary, and
// fields not set here keep LightDesc's defaults.
LightDesc PointLight(Vec3d at, std::uint32_t flags) {
    LightDesc light;
    light.position = at;
    light.intensity = 2.0;
    light.range = 8.0;
    light.flags = flags;
    return light;
}

// Small levels: each bakes in milliseconds.
std::vector<RefLevel> SmallLevels() {
    std::vector<RefLevel> levels;
    {
        LevelBuilder b;
        b.AddBox({0, 0, 0}, {4, 4, 3});
        b.AddLight(PointLight({2, 2, 2}, ELight_Cleave));
        levels.push_back(b.Take());
    }
    {
        LevelBuilder b;
        // The boxes meet in the plane x = 4, which gives the doorway a wall common to both.
        const int a = b.AddBox({0, 0, 0}, {4, 4, 3});
        const int c = b.AddBox({4, 0, 0}, {8, 4, 3});
        b.AddDoorway(a, c, 1, 0, 3, 2);
        b.AddLight(PointLight({1, 2, 2}, ELight_Cleave));
        b.SetSectorMaterial(c, "stone.mat");
        b.SetColormap(c, "demo.cmp");
        levels.push_back(b.Take());
    }
    {
        LevelBuilder b;
        const int room = b.AddBox({0, 0, 0}, {6, 6, 4});
        // The four corners lie at z = 4, the height of the room's ceiling, and outline a 2 by 2
        // square. A negative result means there is no piece to turn into sky; the level is then
        // still used without it.
        const int hole = b.CutOut(room, static_cast<int>(BoxFace::Ceiling),
                                  {{2, 2, 4}, {4, 2, 4}, {4, 4, 4}, {2, 4, 4}});
        if (hole >= 0) {
            b.SetSky(room, hole);
        }
        b.AddLight(PointLight({10, 5, 30}, ELight_Sun | ELight_Cleave));
        b.AddCog("veltrane_settings.cog", {{"bake_point_lights", "int", "1"}});
        levels.push_back(b.Take());
    }
    {
        LevelBuilder b;
        const int a = b.AddRegularPrism(0, 0, 3, 6, 0, 3);
        const int c = b.AddBox({-1, -1, 3}, {1, 1, 5});
        b.AddOpenWall(a, c);
        b.AddLight(PointLight({0, 0, 1}, ELight_Cleave | ELight_SpotLight));
        // Only this level adds a layer and selects a sector.
        b.AddLayer("upper", false);
        b.SetSectorLayer(c, 1);
        b.Select(a);
        levels.push_back(b.Take());
    }
    return levels;
}

} // namespace

// Returns 2 for a wrong argument count, 1 when ok turned false and 0 otherwise. A failed seed does
// not end the run, so the later corpora are still attempted.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    bool ok = true;

    SeedWriter levels(out / "level_file");
    SeedWriter bakes(out / "bake_cleave");
    for (const RefLevel& level : SmallLevels()) {
        const Bytes text = FromText(WriteLevel(level));
        // Both corpora get the same text, but a failed write to the first skips the second for
        // that level.
        ok &= levels.Add(text) && bakes.Add(text);
    }
    std::string error;
    // The demo level goes to level_file alone; bake_cleave keeps to the small levels, which bake
    // quickly.
    if (const auto demo = BuildDemoLevel(&error)) {
        ok &= levels.Add(FromText(WriteLevel(*demo)));
    } else {
        std::fprintf(stderr, "demo level: %s\n", error.c_str());
        ok = false;
    }

    // Resource inputs: a kind byte (even colormap, odd material), then the file.
    SeedWriter resources(out / "resources");
    Bytes colormap = BuildDemoColormapFile();
    colormap.insert(colormap.begin(), 0);
    ok &= resources.Add(colormap);
    // Reuses the buffer just written, so the whole file has to be added first. The 833 bytes
    // include the kind byte, which leaves 832 of the file itself.
    colormap.resize(64 + 768 + 1); // ends inside the light levels
    ok &= resources.Add(colormap);
    for (const DemoMaterial& material : DemoMaterials()) {
        Bytes file = EncodeMaterialFile(material.records);
        file.insert(file.begin(), 1);
        ok &= resources.Add(file);
    }
    Bytes textured = EncodeMaterialFile({{kMaterialRecordTexture, 7}, {kMaterialRecordColor, 9}});
    textured.insert(textured.begin(), 1);
    ok &= resources.Add(textured);

    SeedWriter scripts(out / "cog_script");
    ok &= scripts.Add(FromText(SettingsCogScriptText()));
    ok &= scripts.Add(FromText(DemoDoorCogScript()));

    // Settings inputs: the sixteen symbol texts, one a line.
    SeedWriter settings(out / "settings");
    std::string defaults;
    std::string edited;
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        defaults += std::to_string(SettingsSymbols()[i].defaultValue) + "\n";
        // Gives " -0", "+7919x", "+15838", " -23757x" and so on: leading spaces, signs and
        // trailing letters around digits. As written, none is a plain decimal to the settings
        // harness, which accepts only an optional '-' and digits.
        edited += (i % 3 == 0 ? " -" : "+") + std::to_string(i * 7919) + (i % 2 ? "x\n" : "\n");
    }
    ok &= settings.Add(FromText(defaults)) && settings.Add(FromText(edited));

    if (!ok) {
        std::fprintf(stderr, "fuzz_make_seeds: could not write every seed\n");
        return 1;
    }
    return 0;
}
