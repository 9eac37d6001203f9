/*
 * Writes the small binary assets a render needs into a scratch folder and gives tests the helpers
 * to build a level, hand it to a host, render it and read pixels back. SetUp stores the colormap
 * and the materials; a test then fills `builder`, calls Open to pass the level and the folder to
 * `host`, and renders after that. PixelAt gathers the scene again and sets up a camera for it, so
 * that a level point leads to its pixel. One palette index ties it together: it names a material,
 * is stored in that material's bytes and picks the colour expected in the picture.
 */
#pragma once
// A project folder with one colormap and a few single-colour materials, a level builder, and
// the reference host the level is rendered from.

#include "applib/render/LevelRender.h"
#include "applib/render/RenderCamera.h"
#include "applib/render/RenderScene.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "tests/support/ScratchFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// A pixel's colour, printable in failure messages.
struct Rgb {
    // Ints rather than bytes, so a table can hold -1 as a marker.
    int r = 0;
    int g = 0;
    int b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
    // GoogleTest finds this through argument-dependent lookup when a comparison fails.
    friend void PrintTo(const Rgb& c, std::ostream* out) {
        *out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

inline Rgb ToRgb(const std::array<std::uint8_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

inline Rgb PixelOf(const Image& image, int x, int y) {
    return ToRgb(image.Pixel(x, y));
}

// Palette entries of the test colormap.
inline constexpr int kRed = 1;
inline constexpr int kBlue = 2;
inline constexpr int kGreen = 3;
inline constexpr int kWhite = 4;
inline constexpr int kGlass = 5;
inline constexpr int kGlow = 6; // the lowest light level keeps it bright: self-lit

// Indices without a colour of their own, entry 0 included, are black; the out-of-range cases for
// SurfaceTint rely on that.
inline Rgb PaletteRgb(int index) {
    switch (index) {
    case kRed:
        return {200, 60, 40};
    case kBlue:
        return {40, 90, 220};
    case kGreen:
        return {60, 180, 70};
    case kWhite:
        return {255, 255, 255};
    case kGlass:
        return {100, 200, 240};
    case kGlow:
        return {250, 220, 120};
    default:
        return {0, 0, 0};
    }
}

inline std::string MaterialName(int index) {
    return "c" + std::to_string(index) + ".mat";
}

inline constexpr const char* kTestColormap = "test.cmp";

// Lays out a 64-byte header, 256 palette entries of 3 bytes and 64 rows of 256 indices, 17216
// bytes in all. The red byte of entry 2 sits at 64 + 2 * 3 = 70.
inline std::vector<std::uint8_t> TestColormapBytes() {
    std::vector<std::uint8_t> out(64 + 768 + 64 * 256, 0);
    const char magic[4] = {'C', 'M', 'P', ' '};
    std::copy(magic, magic + 4, out.begin());
    out[4] = 30;
    for (int i = 0; i < 256; ++i) {
        const Rgb c = PaletteRgb(i);
        out[static_cast<std::size_t>(64 + i * 3)] = static_cast<std::uint8_t>(c.r);
        out[static_cast<std::size_t>(64 + i * 3 + 1)] = static_cast<std::uint8_t>(c.g);
        out[static_cast<std::size_t>(64 + i * 3 + 2)] = static_cast<std::uint8_t>(c.b);
    }
    // Row 0 darkens everything to black except the self-lit entry; the other rows are the
    // identity (the renderer reads row 0 only).
    for (int row = 0; row < 64; ++row) {
        for (int i = 0; i < 256; ++i) {
            const bool dark = row == 0 && i != kGlow;
            out[static_cast<std::size_t>(64 + 768 + row * 256 + i)] =
                static_cast<std::uint8_t>(dark ? 0 : i);
        }
    }
    return out;
}

// A 76-byte header followed by one 24-byte record. The index goes into a single byte at offset 80,
// so it must lie in 0..255.
inline std::vector<std::uint8_t> TestMaterialBytes(int paletteIndex) {
    std::vector<std::uint8_t> out(76 + 24, 0);
    const char magic[4] = {'M', 'A', 'T', ' '};
    std::copy(magic, magic + 4, out.begin());
    out[4] = 50;
    out[12] = 1; // one record
    out[76 + 4] = static_cast<std::uint8_t>(paletteIndex);
    return out;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders must exist before Write runs, because an ofstream does not create them.
        std::filesystem::create_directory(project.Path() / "cmp");
        std::filesystem::create_directory(project.Path() / "mat");
        Write("cmp/" + std::string(kTestColormap), TestColormapBytes());
        for (const int index : {kRed, kBlue, kGreen, kWhite, kGlass, kGlow}) {
            Write("mat/" + MaterialName(index), TestMaterialBytes(index));
        }
    }

    void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(project.Path() / relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // ASSERT_TRUE leaves this function only: the test is marked failed, but the caller carries
        // on.
        ASSERT_TRUE(out.good()) << relative;
    }

    // A box with every surface in `material`, the test colormap and every corner at `light`.
    int AddLitBox(const Vec3d& lo, const Vec3d& hi, int material, const CornerLight& light) {
        // AddBox takes no material argument, so the style has to be set before it.
        builder.SetStyle({.material = MaterialName(material)});
        const int sector = builder.AddBox(lo, hi);
        builder.SetColormap(sector, kTestColormap);
        for (int j = 0; j < 6; ++j) {
            builder.SetSurfaceLight(sector, j, light);
        }
        return sector;
    }

    // The face's enum value serves as the surface index, so the sector must still have the surface
    // order AddBox gave it.
    void SetSurface(int sector, BoxFace face, int material, const CornerLight& light) {
        builder.SetMaterial(sector, static_cast<int>(face), MaterialName(material));
        builder.SetSurfaceLight(sector, static_cast<int>(face), light);
    }

    // Moves the built level into the host.
    void Open() {
        // Tests that call Open in a loop reuse `builder` for the next level and count on Take
        // leaving it empty.
        host.SetLevel(builder.Take());
        host.SetProjectFolder(project.Path());
    }

    Image Render(RenderOptions::View view, int width = 200, int height = 150) {
        RenderOptions options;
        options.view = view;
        options.width = width;
        options.height = height;
        return RenderLevel(host, options);
    }

    // The pixel that a level point lands on in a picture of the open level.
    Rgb PixelAt(const Image& image, RenderOptions::View view, const float3& point) {
        // The camera follows from the current level's bounds and the image size, so the level must
        // be the one `image` was rendered from.
        CResourceCaches caches;
        const auto scene = GatherRenderScene(host, caches);
        // ASSERT macros need a void function, hence EXPECT with an explicit return; the caller
        // then gets black.
        EXPECT_TRUE(scene.has_value());
        if (!scene) {
            return {};
        }
        const RenderCamera camera =
            MakeCamera(view, scene->lo, scene->hi, image.width, image.height);
        const ScreenPoint p = Project(camera, point);
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        EXPECT_TRUE(x >= 0 && x < image.width && y >= 0 && y < image.height) << x << ", " << y;
        if (x < 0 || x >= image.width || y < 0 || y >= image.height) {
            return {};
        }
        return PixelOf(image, x, y);
    }

    // Members are destroyed in reverse order, so the host goes before the folder whose path it was
    // given.
    ScratchFolder project;
    LevelBuilder builder;
    RefHost host;
};

inline constexpr CornerLight kFullLight = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr CornerLight kNoLight = {0.0f, 0.0f, 0.0f, 0.0f};
