/*
 * Turns the level held by a host editor into a glTF file, with notes and warnings on how its light
 * and normals came out. Options and output path are checked before the host is read, then the bake
 * settings steer both the gathering of the scene and the decoding of colours. The model is checked
 * for numbers that do not fit before the file is written. A failure at any stage returns early
 * without setting ok, while notes and warnings gathered so far stay in the result.
 */
#include "applib/export/ExportLevel.h"

#include "applib/export/ExportScene.h"
#include "applib/export/GltfFinite.h"
#include "applib/export/GltfMesh.h"
#include "applib/export/GltfModel.h"
#include "applib/export/LevelBakeSettings.h"
#include "refhost/files/AtomicFile.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text) {
        // tolower takes an int that must be a valid unsigned char value or EOF; a plain char with
        // the high bit set could be negative.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string LightNote(const ExportOptions& options, const LevelBakeSettings& bake) {
    const bool srgb = bake.settings.gamma_correct != 0;
    std::string note;
    if (options.lightAsStored) {
        note = srgb ? "vertex colours hold the light as stored, sRGB-encoded by the bake"
                    : "vertex colours hold the light as stored, linear (baked without gamma "
                      "correction)";
    } else {
        note = srgb ? "vertex colours hold the stored light decoded from sRGB to linear (the "
                      "level was baked with gamma correction)"
                    : "vertex colours hold the stored light as it is, linear (the level was "
                      "baked without gamma correction)";
    }
    if (!bake.stored) {
        note += "; the level stores no bake settings, so the defaults are assumed";
    }
    return note;
}

// Stream formatting keeps six significant digits and switches to exponents, so the lower scale
// limit reads 1.17549e-38; std::to_string would print it as 0.000000.
std::string FormatNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

// The lower bound also rejects zero, negative and subnormal scales, so the value stays a non-zero
// normal number when narrowed to float.
bool IsUsableScale(double unitsPerMetre) {
    return std::isfinite(unitsPerMetre) && unitsPerMetre >= static_cast<double>(FLT_MIN) &&
           unitsPerMetre <= static_cast<double>(FLT_MAX);
}

// The case of the extension does not matter: LEVEL.GLB is Binary. embedBuffer only affects .gltf,
// and any other extension gives nullopt, which the option check turns into an error.
std::optional<GltfFileKind> GltfFileKindFor(const std::filesystem::path& out, bool embedBuffer) {
    const std::string extension = LowerCase(out.extension().string());
    if (extension == ".glb") {
        return GltfFileKind::Binary;
    }
    if (extension == ".gltf") {
        return embedBuffer ? GltfFileKind::JsonEmbedded : GltfFileKind::Json;
    }
    return std::nullopt;
}

std::string CheckExportOptions(const ExportOptions& options, const std::filesystem::path& out) {
    if (!IsUsableScale(options.unitsPerMetre)) {
        return "the scale must be a number of level units per metre from " +
               FormatNumber(static_cast<double>(FLT_MIN)) + " to " +
               FormatNumber(static_cast<double>(FLT_MAX)) + " (a single-precision number)";
    }
    if (!GltfFileKindFor(out, options.embedBuffer)) {
        return "the output must be a .glb or .gltf file";
    }
    return {};
}

ExportResult ExportLevel(IHostEditor& host, const ExportOptions& options,
                         const std::filesystem::path& out,
                         std::span<const std::filesystem::path> inputs) {
    ExportResult result;
    result.error = CheckExportOptions(options, out);
    if (!result.error.empty()) {
        return result;
    }
    if (const std::string problem = CheckOutputPath(out, inputs); !problem.empty()) {
        result.error = problem;
        return result;
    }
    const LevelBakeSettings bake = ReadLevelBakeSettings(host);
    const std::int32_t angle = bake.settings.normal_smoothing_angle;
    GatherOptions gather;
    gather.lights = options.lights;
    // smoothCos stays empty unless smoothing is both asked for and was used by the bake; later
    // that emptiness tells a deliberate choice from a failed search for neighbours.
    if (options.smoothNormals && angle > 0) {
        gather.smoothCos = NormalSmoothCos(angle);
    }
    const std::optional<ExportScene> scene = GatherExportScene(host, gather);
    if (!scene) {
        result.error = "the host has no level to export";
        return result;
    }

    result.notes.push_back(LightNote(options, bake));
    if (options.smoothNormals && angle <= 0) {
        result.notes.push_back("the level's normal smoothing angle is " + std::to_string(angle) +
                               ": the bake did not smooth, and the normals stay flat");
    } else if (gather.smoothCos && !scene->smoothed) {
        result.warnings.push_back(
            "the vertex neighbours could not be found: the normals stay flat");
    }
    if (!scene->anyLight) {
        result.warnings.push_back("the level holds no baked light: every vertex colour is black "
                                  "(bake the level first)");
    }
    if (scene->skippedLights > 0) {
        result.notes.push_back(std::to_string(scene->skippedLights) +
                               " point light(s) with a range of 0 or less light nothing and "
                               "are left out");
    }

    GltfBuildOptions build;
    build.unitsPerMetre = options.unitsPerMetre;
    build.decodeColors = bake.settings.gamma_correct != 0;
    // lightAsStored switches off decoding for the light alone: with a gamma-corrected bake it
    // leaves decodeColors true and decodeLight false. This must match what LightNote told the
    // user.
    build.decodeLight = build.decodeColors && !options.lightAsStored;
    tinygltf::Model model = BuildGltfModel(*scene, build, &result.stats);
    if (const std::string place = FindNumberBeyondSinglePrecision(model); !place.empty()) {
        result.error = "the level does not fit single-precision glTF at " +
                       FormatNumber(options.unitsPerMetre) + " level units per metre: " + place +
                       " would hold a number that is not finite; a larger scale may bring it "
                       "within range";
        return result;
    }
    // The dereference relies on CheckExportOptions having turned away extensions without a kind.
    if (!WriteGltf(model, out, *GltfFileKindFor(out, options.embedBuffer), &result.error, inputs)) {
        return result;
    }
    if (result.stats.clampedColors > 0) {
        result.notes.push_back(std::to_string(result.stats.clampedColors) +
                               " vertex colours lay outside 0..1 and are limited to it, as glTF "
                               "wants them; the light as stored is in the " +
                               std::string(kStoredLightAttribute) + " attribute");
    }
    // Reached only after WriteGltf has succeeded; the earlier returns leave ok at its initial
    // value.
    result.ok = true;
    result.sectors = static_cast<int>(scene->sectors.size());
    return result;
}
