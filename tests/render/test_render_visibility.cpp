// What is drawn and what hides what: sky, left-out adjoins and surfaces, the faces turned away
// from the eye, translucency, depth, and coverage without cracks.
#include "refhost/geometry/LevelEdit.h"
#include "tests/render/RenderFixture.h"

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace {

using View = RenderOptions::View;

std::set<std::tuple<int, int, int>> DistinctColours(const Image& image) {
    std::set<std::tuple<int, int, int>> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = PixelOf(image, x, y);
            out.insert({c.r, c.g, c.b});
        }
    }
    return out;
}

Rgb Blend(const Rgb& over, const Rgb& under) {
    const auto mix = [](int a, int b) {
        return static_cast<int>(kRenderTranslucentAlpha * static_cast<float>(a) +
                                (1.0f - kRenderTranslucentAlpha) * static_cast<float>(b) + 0.5f);
    };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
}

void ExpectNear(const Rgb& got, const Rgb& expected, int tolerance) {
    EXPECT_NEAR(got.r, expected.r, tolerance);
    EXPECT_NEAR(got.g, expected.g, tolerance);
    EXPECT_NEAR(got.b, expected.b, tolerance);
}

TEST_F(RenderTest, SkySurfacesAreDrawnInTheSkyColour) {
    const int box = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    builder.SetSky(box, static_cast<int>(BoxFace::YMax), false); // horizon sky across the room
    builder.SetSky(box, static_cast<int>(BoxFace::XMax), true);  // ceiling-sky flag on a wall
    Open();
    const Image image = Render(View::Iso);
    EXPECT_EQ(PixelAt(image, View::Iso, {2.0f, 4.0f, 1.5f}), ToRgb(kRenderSkyRgb));
    EXPECT_EQ(PixelAt(image, View::Iso, {4.0f, 2.0f, 1.5f}), ToRgb(kRenderSkyRgb));
    // Whatever light the sky's corners store.
    EXPECT_EQ(PixelAt(image, View::Iso, {3.0f, 3.0f, 0.0f}), PaletteRgb(kRed));
}

TEST_F(RenderTest, TopViewLeavesOutCeilingsAndSky) {
    const int room = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    SetSurface(room, BoxFace::Ceiling, kBlue, kFullLight);
    const int yard = AddLitBox({4, 0, 0}, {8, 4, 3}, kRed, kFullLight);
    builder.SetSky(yard, static_cast<int>(BoxFace::Ceiling), true);
    const int skyFloor = AddLitBox({8, 0, 0}, {12, 4, 3}, kRed, kFullLight);
    builder.SetSky(skyFloor, static_cast<int>(BoxFace::Floor), false);
    Open();
    const Image image = Render(View::Top, 300, 120);
    EXPECT_EQ(PixelAt(image, View::Top, {2.0f, 2.0f, 0.0f}), PaletteRgb(kRed)); // not the ceiling
    EXPECT_EQ(PixelAt(image, View::Top, {6.0f, 2.0f, 0.0f}), PaletteRgb(kRed)); // not the sky
    EXPECT_EQ(PixelAt(image, View::Top, {10.0f, 2.0f, 0.0f}), ToRgb(kRenderBackgroundRgb));
    // The same sky floor is sky seen from the corner.
    const Image iso = Render(View::Iso, 300, 200);
    EXPECT_EQ(PixelAt(iso, View::Iso, {11.5f, 3.5f, 0.0f}), ToRgb(kRenderSkyRgb));
}

TEST_F(RenderTest, IsoViewLooksThroughTheNearWallsAndCeiling) {
    const int room = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    SetSurface(room, BoxFace::YMin, kBlue, kFullLight);
    SetSurface(room, BoxFace::XMin, kBlue, kFullLight);
    SetSurface(room, BoxFace::Ceiling, kBlue, kFullLight);
    SetSurface(room, BoxFace::YMax, kGreen, kFullLight);
    Open();
    const Image image = Render(View::Iso);
    // The eye looks along +x, +y, -z: through the middle of the near walls it sees the floor.
    EXPECT_EQ(PixelAt(image, View::Iso, {2.0f, 0.0f, 1.5f}), PaletteRgb(kRed));
    EXPECT_EQ(PixelAt(image, View::Iso, {0.0f, 2.0f, 1.5f}), PaletteRgb(kRed));
    EXPECT_EQ(PixelAt(image, View::Iso, {2.0f, 4.0f, 1.5f}), PaletteRgb(kGreen));
    EXPECT_EQ(DistinctColours(image).count(
                  {PaletteRgb(kBlue).r, PaletteRgb(kBlue).g, PaletteRgb(kBlue).b}),
              0u);
}

// Two rooms side by side; the eye looks at the portal from the first room's side.
TEST_F(RenderTest, AdjoinsAreDrawnOnlyWhenMarkedDrawnWithAGeometryMode) {
    struct Case {
        std::uint32_t adjoinFlags;
        std::int32_t geometryMode;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {0x0, 4, false}, {0x0, 0, false},        {0x1, 0, false},
        {0x1, 4, true},  {0x80000001u, 4, true}, {0x2, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "flags " << c.adjoinFlags << " mode " << c.geometryMode);
        const int a = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
        const int b = AddLitBox({4, 0, 0}, {8, 4, 3}, kGreen, kFullLight);
        const Opening open = builder.AddOpenWall(a, b,
                                                 {.adjoinFlags = c.adjoinFlags,
                                                  .geometryMode = c.geometryMode,
                                                  .material = MaterialName(kBlue)});
        ASSERT_TRUE(open.Ok());
        Open();
        const Image image = Render(View::Iso);
        // Behind the portal's middle lies the second room's floor.
        EXPECT_EQ(PixelAt(image, View::Iso, {4.0f, 2.0f, 1.5f}),
                  c.drawn ? PaletteRgb(kBlue) : PaletteRgb(kGreen));
    }
}

TEST_F(RenderTest, SolidSurfaceWithGeometryModeZeroIsNotDrawn) {
    const int room = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    SetSurface(room, BoxFace::YMax, kGreen, kFullLight);
    builder.SetGeometryMode(room, static_cast<int>(BoxFace::YMax), 0);
    Open();
    const Image image = Render(View::Iso);
    EXPECT_EQ(PixelAt(image, View::Iso, {2.0f, 4.0f, 2.5f}), ToRgb(kRenderBackgroundRgb));
    EXPECT_EQ(PixelAt(image, View::Iso, {4.0f, 2.0f, 1.5f}), PaletteRgb(kRed));
}

TEST_F(RenderTest, TranslucentAdjoinBlendsOverWhatLiesBehind) {
    const int a = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    const int b = AddLitBox({4, 0, 0}, {8, 4, 3}, kGreen, kFullLight);
    const Opening open = builder.AddOpenWall(
        a, b, {.adjoinFlags = 0x1, .geometryMode = 4, .material = MaterialName(kGlass)});
    ASSERT_TRUE(open.Ok());
    for (const auto& [sector, surface] :
         {std::pair{open.sectorA, open.surfaceA}, std::pair{open.sectorB, open.surfaceB}}) {
        builder.Level()
            .sectors[static_cast<std::size_t>(sector)]
            .surfaces[static_cast<std::size_t>(surface)]
            .faceFlags = 0x2;
    }
    Open();
    const Image image = Render(View::Iso);
    ExpectNear(PixelAt(image, View::Iso, {4.0f, 2.0f, 1.5f}),
               Blend(PaletteRgb(kGlass), PaletteRgb(kGreen)), 1);
}

// A translucent square floor (two triangles) over the empty background, seen from above at a
// size that puts pixel centres exactly on the triangles' shared diagonal: every pixel centre
// inside the square is blended exactly once, none twice, none left out.
TEST_F(RenderTest, TranslucentPolygonIsBlendedOncePerPixel) {
    const int room = AddLitBox({0, 0, 0}, {4, 4, 2}, kRed, kFullLight);
    RefSector& sector = builder.Level().sectors[static_cast<std::size_t>(room)];
    for (std::size_t j = 0; j < sector.surfaces.size(); ++j) {
        const bool floor = j == static_cast<std::size_t>(BoxFace::Floor);
        sector.surfaces[j].geometryMode = floor ? 4 : 0;
        sector.surfaces[j].faceFlags = floor ? 0x2 : 0;
    }
    Open();
    const Image image = Render(View::Top, 201, 201);

    // The square's pixels, found independently of the rasteriser.
    const RenderCamera camera = MakeCamera(View::Top, {0, 0, 0}, {4, 4, 2}, 201, 201);
    const ScreenPoint lo = Project(camera, {0, 4, 0});
    const ScreenPoint hi = Project(camera, {4, 0, 0});
    const Rgb background = ToRgb(kRenderBackgroundRgb);
    const Rgb once = Blend(PaletteRgb(kRed), background);
    int blended = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            const bool inside = cx > lo.x && cx < hi.x && cy > lo.y && cy < hi.y;
            const Rgb pixel = PixelOf(image, x, y);
            if (inside) {
                ++blended;
                ASSERT_NEAR(pixel.r, once.r, 1) << x << ", " << y;
                ASSERT_NEAR(pixel.g, once.g, 1) << x << ", " << y;
                ASSERT_NEAR(pixel.b, once.b, 1) << x << ", " << y;
            } else {
                ASSERT_EQ(pixel, background) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(blended, 10000);
}

TEST_F(RenderTest, NearerFloorHidesTheOneBelowWhateverTheDrawingOrder) {
    for (const bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst ? "upper room first" : "lower room first");
        const auto addUpper = [&] { AddLitBox({0, 0, 2}, {4, 4, 4}, kBlue, kFullLight); };
        const auto addLower = [&] { AddLitBox({0, 0, 0}, {4, 4, 2}, kRed, kFullLight); };
        if (upperFirst) {
            addUpper();
            addLower();
        } else {
            addLower();
            addUpper();
        }
        Open();
        const Image image = Render(View::Top);
        EXPECT_EQ(PixelAt(image, View::Top, {2.0f, 2.0f, 2.0f}), PaletteRgb(kBlue));
        EXPECT_EQ(DistinctColours(image).count(
                      {PaletteRgb(kRed).r, PaletteRgb(kRed).g, PaletteRgb(kRed).b}),
                  0u);
    }
}

// A room whose surfaces are cut into tiles covers the pixels of the uncut room: no cracks along
// the cuts, no pixel drawn twice. From above every position is exact and the pictures are
// equal; from the corner, pixel centres that fall exactly on an outline corner may be claimed
// by different triangles of the two versions, so there only the outline may differ.
TEST_F(RenderTest, TiledRoomCoversTheSamePixelsAsTheWholeRoom) {
    AddLitBox({0, 0, 0}, {4, 4, 2}, kGreen, kFullLight);
    const RefLevel whole = builder.Level();
    RefLevel tiled = builder.Take();
    for (const double cut : {1.0, 2.0, 3.0}) {
        for (const Vec3d& normal : {Vec3d{1, 0, 0}, Vec3d{0, 1, 0}, Vec3d{0, 0, 1}}) {
            const std::size_t count = tiled.sectors[0].surfaces.size();
            for (std::size_t j = 0; j < count; ++j) {
                SplitSurfaceByPlane(tiled, 0, static_cast<int>(j), normal, normal * (cut / 2));
            }
        }
    }
    ASSERT_GE(tiled.sectors[0].surfaces.size(), 6u * 16u);

    const Rgb background = ToRgb(kRenderBackgroundRgb);
    for (const View view : {View::Top, View::Iso}) {
        SCOPED_TRACE(view == View::Top ? "top" : "iso");
        host.SetLevel(whole);
        host.SetProjectFolder(project.Path());
        const Image expected = Render(view, 257, 191);
        host.SetLevel(tiled);
        const Image got = Render(view, 257, 191);
        if (view == View::Top) {
            EXPECT_EQ(got.rgb, expected.rgb);
            continue;
        }
        const auto nextToCovered = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < expected.width && ny < expected.height &&
                        !(PixelOf(expected, nx, ny) == background)) {
                        return true;
                    }
                }
            }
            return false;
        };
        int inside = 0;
        for (int y = 0; y < got.height; ++y) {
            for (int x = 0; x < got.width; ++x) {
                const Rgb want = PixelOf(expected, x, y);
                if (!(want == background)) {
                    ++inside;
                    ASSERT_EQ(PixelOf(got, x, y), want) << x << ", " << y;
                } else if (!(PixelOf(got, x, y) == background)) {
                    ASSERT_TRUE(nextToCovered(x, y)) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(inside, 1000);
    }
}

} // namespace
