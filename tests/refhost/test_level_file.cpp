// Level files: every validation rule refuses with a message naming the place, warnings for
// shapes, exact round trips with unknown keys kept, atomic saving, and survival of bad bytes.
#include "RefhostTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace {
using Json = nlohmann::ordered_json;

// The two-room level as a JSON document, with a light, a cog and a selection.
Json TwoRoomDocument(Opening* door = nullptr) {
    // The document is made by writing a real level and parsing the text, so it holds what the
    // writer produces and tests can alter single keys by name. The door is handed out because the
    // portal's surface numbers depend on how the walls were cut.
    TwoRooms rooms = MakeTwoRooms();
    if (door != nullptr) {
        *door = rooms.door;
    }
    LevelBuilder builder;
    // The finished rooms are moved into a builder so that its helpers can add the light, the cog
    // and the selection on top of them.
    builder.Level() = std::move(rooms.level);
    builder.AddLight({.position = {2, 2, 2}, .range = 5});
    builder.AddCog("door.cog", {{"door", "surface", "3"}});
    builder.Select(1);
    return Json::parse(WriteLevel(builder.Level()));
}

// One way to spoil a valid document. The error is a bare pointer, so a message put together at run
// time must live in a named string that outlasts the table.
struct Mutation {
    const char* what;
    std::function<void(Json&)> change;
    const char* error; // expected as a substring of the first error
};

// Checks everything a refusal promises: ok is false, the message contains the expected text, the
// list of errors is not empty, and the returned level holds no sectors or lights that a caller
// could use by mistake.
void ExpectRefused(const std::string& text, const char* error) {
    const LevelLoadResult result = ParseLevel(text);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(error), std::string::npos) << result.error;
    EXPECT_FALSE(result.errors.empty());
    EXPECT_TRUE(result.level.sectors.empty()); // nothing half-loaded
    EXPECT_TRUE(result.level.lights.empty());
}

// Compares the stored bytes, because == would call -0.0 and 0.0 equal and so miss a lost sign. The
// float overload keeps single-precision values from being widened first.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// The refusal tests alter one thing in this document, so it has to load without errors or warnings
// by itself. Otherwise a refusal there could come from the fixture and not from the change.
TEST(LevelFile, TheFixtureDocumentLoadsCleanly) {
    const LevelLoadResult result = ParseLevel(TwoRoomDocument().dump());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.level.sectors.size(), 2u);
    EXPECT_EQ(result.level.lights.size(), 1u);
    EXPECT_EQ(result.level.cogs.size(), 1u);
    EXPECT_EQ(result.level.cogs[0].symbols[0].type, 9);
    EXPECT_EQ(result.level.selection, std::vector<int>{1});
}

TEST(LevelFile, EachValidationRuleRefusesWithThePlace) {
    Opening door;
    const Json base = TwoRoomDocument(&door);
    // Messages name a place as sectors[0].surfaces[n], while the edits to the document use JSON
    // pointers such as /sectors/1/surfaces/n. Both are built from the door, since the portals'
    // numbers are not fixed here.
    const std::string portalA = "sectors[0].surfaces[" + std::to_string(door.surfaceA) + "]";
    const std::string portalB = "/sectors/1/surfaces/" + std::to_string(door.surfaceB);
    // These strings are kept in named variables because the table below stores only their c_str()
    // pointers, which stay valid as long as the strings do.
    const std::string notBack = portalA + ".adjoin: surface " + std::to_string(door.surfaceB) +
                                " of sector 1 does not adjoin back";
    const std::string notMirrored = portalA + ".adjoin: the corners of surface " +
                                    std::to_string(door.surfaceB) + " of sector 1 are not";
    const std::string adjoinRange = portalA + ".adjoin.sector: sector 7 is out of range";
    const std::string adjoinSurfaceRange = portalA + ".adjoin.surface: surface 40 is out of range";
    const std::string self = portalA + ".adjoin: the surface adjoins itself";
    const auto at = [](const std::string& pointer) { return Json::json_pointer(pointer); };
    const Mutation cases[] = {
        {"wrong format", [](Json& d) { d["format"] = "other-level"; },
         "format: expected \"veltrane-level\""},
        {"format missing", [](Json& d) { d.erase("format"); },
         "level: missing required key \"format\""},
        {"wrong version", [](Json& d) { d["version"] = 2; }, "version: expected 1"},
        {"version as text", [](Json& d) { d["version"] = "1"; }, "version: expected 1"},
        {"sectors missing", [](Json& d) { d.erase("sectors"); },
         "level: missing required key \"sectors\""},
        {"sectors not a list", [](Json& d) { d["sectors"] = Json::object(); },
         "sectors: expected an array"},
        {"sector not an object", [](Json& d) { d["sectors"][1] = 3; },
         "sectors[1]: expected an object"},
        {"vertices missing", [](Json& d) { d["sectors"][1].erase("vertices"); },
         "sectors[1]: missing required key \"vertices\""},
        {"vertex of two numbers",
         [](Json& d) {
             // The place in the message stops at the vertex when its shape is wrong. The next case
             // has three entries with a bad one, and there the message goes on to the coordinate,
             // [2][1].
             d["sectors"][0]["vertices"][2] = {1, 2};
         },
         "sectors[0].vertices[2]: expected [x, y, z]"},
        {"vertex coordinate as text", [](Json& d) { d["sectors"][0]["vertices"][2][1] = "a"; },
         "sectors[0].vertices[2][1]: expected a number"},
        {"number out of single range",
         [](Json& d) {
             // 1e300 is a valid double but far above the largest float, about 3.4e38. All four
             // corners get an entry, so the list has the right length and only the size of the
             // number can be at fault.
             d["sectors"][0]["surfaces"][1]["light"] =
                 Json::array({{0, 1e300, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
         },
         "sectors[0].surfaces[1].light[0][1]: the number is out of single-precision range"},
        {"corners missing", [](Json& d) { d["sectors"][0]["surfaces"][1].erase("corners"); },
         "sectors[0].surfaces[1]: missing required key \"corners\""},
        {"corner out of range", [](Json& d) { d["sectors"][0]["surfaces"][1]["corners"][2] = 99; },
         "sectors[0].surfaces[1].corners[2]: vertex 99 is out of range"},
        {"negative corner", [](Json& d) { d["sectors"][0]["surfaces"][1]["corners"][0] = -1; },
         "sectors[0].surfaces[1].corners[0]: vertex -1 is out of range"},
        {"corner not an integer",
         [](Json& d) { d["sectors"][0]["surfaces"][1]["corners"][0] = 1.5; },
         "sectors[0].surfaces[1].corners[0]: expected an integer"},
        {"corner beyond 32 bits",
         [](Json& d) { d["sectors"][0]["surfaces"][1]["corners"][0] = 4294967296LL; },
         "sectors[0].surfaces[1].corners[0]: the integer is out of range"},
        {"corner beyond 64 bits",
         [](Json& d) { d["sectors"][0]["surfaces"][1]["corners"][0] = 1e30; },
         "sectors[0].surfaces[1].corners[0]: expected an integer"},
        {"two distinct corners",
         [](Json& d) {
             // There are still four entries, so the count matches the light list and every vertex
             // exists. Only 4 and 5 are distinct, which is fewer than the 3 a surface needs.
             d["sectors"][0]["surfaces"][1]["corners"] = {4, 5, 5, 4};
         },
         "sectors[0].surfaces[1].corners: a surface needs at least 3 distinct corners, it has 2"},
        {"light list too short",
         [](Json& d) {
             d["sectors"][0]["surfaces"][1]["light"] = Json::array({{0, 0, 0, 0}});
         },
         "sectors[0].surfaces[1].light: 1 entries for 4 corners"},
        {"light entry of three numbers",
         [](Json& d) {
             // This list is also too short for 4 corners, but the message expected is the one
             // about the entry's shape. Entries are therefore checked before their number is
             // compared with the corners.
             d["sectors"][0]["surfaces"][1]["light"] = Json::array({{0, 0, 0}});
         },
         "sectors[0].surfaces[1].light[0]: expected [intensity, r, g, b]"},
        {"adjoin not mutual", [&](Json& d) { d[at(portalB + "/adjoin/surface")] = 0; },
         notBack.c_str()},
        {"adjoin to a missing sector",
         [&](Json& d) { d["sectors"][0]["surfaces"][door.surfaceA]["adjoin"]["sector"] = 7; },
         adjoinRange.c_str()},
        {"adjoin to a missing surface",
         [&](Json& d) { d["sectors"][0]["surfaces"][door.surfaceA]["adjoin"]["surface"] = 40; },
         adjoinSurfaceRange.c_str()},
        {"adjoin to itself",
         [&](Json& d) {
             // The pairs of name and value make a JSON object here, with both numbers in range, so
             // the range checks pass and the rule about self-adjoining is the one that answers.
             d["sectors"][0]["surfaces"][door.surfaceA]["adjoin"] = {{"sector", 0},
                                                                     {"surface", door.surfaceA}};
         },
         self.c_str()},
        {"mirror corners in the same order",
         [&](Json& d) {
             // The two sides of a portal list the same corners in opposite directions, because
             // each room sees the opening from its own side. Reversing one side makes both run the
             // same way while the links stay mutual, so only the mirror rule can refuse it.
             Json& corners = d[at(portalB + "/corners")];
             std::reverse(corners.begin(), corners.end());
         },
         notMirrored.c_str()},
        {"negative flags", [](Json& d) { d["sectors"][0]["flags"] = -1; },
         "sectors[0].flags: the integer is out of range"},
        {"sector layer out of range", [](Json& d) { d["sectors"][0]["layer"] = 3; },
         "sectors[0].layer: layer 3 is out of range (there are 1)"},
        {"light layer out of range", [](Json& d) { d["lights"][0]["layer"] = 1; },
         "lights[0].layer: layer 1 is out of range"},
        {"selection out of range", [](Json& d) { d["selection"][0] = 2; },
         "selection[0]: sector 2 is out of range"},
        {"light without position", [](Json& d) { d["lights"][0] = Json::object(); },
         "lights[0]: missing required key \"position\""},
        // The bake takes a light's numbers in single precision; beyond it they would become
        // infinite there.
        {"light intensity beyond single range", [](Json& d) { d["lights"][0]["intensity"] = 1e39; },
         "lights[0].intensity: the number is out of single-precision range"},
        {"light range beyond single range", [](Json& d) { d["lights"][0]["range"] = -1e300; },
         "lights[0].range: the number is out of single-precision range"},
        {"light position beyond single range",
         [](Json& d) { d["lights"][0]["position"][2] = 3.5e38; },
         "lights[0].position[2]: the number is out of single-precision range"},
        {"light colour scale beyond single range",
         [](Json& d) { d["lights"][0]["color_scale"] = 1e39; },
         "lights[0].color_scale: the number is out of single-precision range"},
        {"material not text", [](Json& d) { d["sectors"][0]["surfaces"][0]["material"] = 5; },
         "sectors[0].surfaces[0].material: expected a string"},
        {"unknown symbol type", [](Json& d) { d["cogs"][0]["symbols"][0]["type"] = "widget"; },
         "cogs[0].symbols[0].type: unknown symbol type \"widget\""},
        {"layer shown as a number", [](Json& d) { d["layers"][0]["shown"] = 1; },
         "layers[0].shown: expected true or false"},
        {"whole document is a list", [](Json& d) { d = Json::array(); },
         "level: expected an object"},
    };
    for (const Mutation& m : cases) {
        SCOPED_TRACE(m.what);
        // Every case starts from a fresh copy, so one change cannot hide or cause the error of the
        // next. The altered document goes through text again, which tests the same path as a real
        // file.
        Json document = base;
        m.change(document);
        ExpectRefused(document.dump(), m.error);
    }
}

TEST(LevelFile, TextThatIsNotJsonIsRefusedWithItsPlaceAndTheFaultInWords) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"",
         "line 1, column 1: not valid JSON: the file ends before the JSON document is complete"},
        {"{\n \"format\": ", "line 2, column 12: not valid JSON: the file ends before"},
        {"{\"format\": \"veltrane-level\",\n \"version\": 1, \"sectors\": [1e999]}",
         "line 2, column 28: not valid JSON: the number 1e999 is too large"},
        {"{\"sectors\": [[NaN, 0, 0]]}",
         "line 1, column 15: not valid JSON: 'NaN' is not a value (numbers must be finite"},
        {"{\"a\": 1,}", "line 1, column 9: not valid JSON: unexpected '}' where a key in double "
                        "quotes should be"},
        {"{\"a\" 1}", "line 1, column 6: not valid JSON: unexpected '1' where ':' after a key "
                      "should be"},
        {"[1 2]", "line 1, column 4: not valid JSON: unexpected '2' where ',' or ']' should be"},
        {"{}\n{}", "line 2, column 1: not valid JSON: unexpected '{' where nothing more"},
        {"{\"a\": -}", "line 1, column 7: not valid JSON: '-' is not a number"},
        {"{\"format\": \"\xff\xfe\"}",
         "line 1, column 13: not valid JSON: a string holds bytes that are not UTF-8 text"},
        {"{\"a\": \"one\ntwo\"}", "line 1, column 11: not valid JSON: a string holds a line break"},
        {"\x89PNG\r\n", "line 1, column 1: not valid JSON: unexpected byte 0x89"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.error);
        const LevelLoadResult result = ParseLevel(c.text);
        // The JSON library's own messages carry "json.exception" and "last read". Neither may
        // reach the user, who should get the fault in plain words.
        EXPECT_EQ(result.error.find("json.exception"), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("last read"), std::string::npos) << result.error;
    }
    // The brackets are never closed either, yet the message is about depth. The limit must take
    // effect before the end of the text is reached, so that hostile or broken nesting cannot drive
    // the parser ever deeper.
    ExpectRefused(std::string(200, '['), "level: the document nests deeper than 64 levels");
    const LevelLoadResult missing = LoadLevelFile("/nonexistent/folder/x.level.json");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read '/nonexistent/folder/x.level.json'"),
              std::string::npos);
}

TEST(LevelFile, AnyPrefixOrNoiseIsHandledWithoutCrashing) {
    const std::string text = TwoRoomDocument().dump(1);
    int accepted = 0;
    // Cutting every 7 bytes lands inside keys, numbers and strings alike. The length stays below
    // the full size, so the brace that closes the document is missing each time and none of the
    // prefixes may be accepted.
    for (std::size_t length = 0; length < text.size(); length += 7) {
        const LevelLoadResult result = ParseLevel(std::string_view(text).substr(0, length));
        EXPECT_EQ(result.ok, result.error.empty());
        accepted += result.ok ? 1 : 0;
    }
    EXPECT_EQ(accepted, 0);
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back with the same bytes on the next run.
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        std::string noisy = text;
        for (int k = 0; k < 5; ++k) {
            noisy[random() % noisy.size()] = static_cast<char>(random() % 256);
        }
        const LevelLoadResult result = ParseLevel(noisy);
        // Noise can leave a valid level, for instance when it only changes a letter in a name, so
        // success is not ruled out here. What must hold is that ok and the error text agree, and
        // that a refused level comes back without sectors.
        EXPECT_EQ(result.ok, result.error.empty());
        if (!result.ok) {
            EXPECT_TRUE(result.level.sectors.empty());
        }
    }
}

TEST(LevelFile, BentShapesLoadWithWarnings) {
    LevelBuilder builder;
    // A dented prism: the footprint's corner (2, 1) points inwards.
    builder.AddPrism({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, 0, 3);
    const int box = builder.AddBox({10, 0, 0}, {14, 4, 3});
    const LevelLoadResult straight = ParseLevel(WriteLevel(builder.Level()));
    // Lift one corner of the box's ceiling.
    builder.Level().sectors[static_cast<std::size_t>(box)].vertices[7].z = 3.5;
    const LevelLoadResult result = ParseLevel(WriteLevel(builder.Level()));
    ASSERT_TRUE(result.ok) << result.error;
    // Counts the warnings that contain the text, so the tests can demand exactly one for a given
    // place and, with a shorter text, one in the whole list.
    const auto count = [&](const std::string& text) {
        return std::count_if(
            result.warnings.begin(), result.warnings.end(),
            [&](const std::string& w) { return w.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("sectors[0]: the sector is not convex"), 1);
    EXPECT_EQ(count("sectors[0].surfaces[0]: the surface is not convex"), 1); // the floor
    EXPECT_EQ(count("sectors[0].surfaces[1]: the surface is not convex"), 1); // the ceiling
    EXPECT_EQ(count("sectors[1].surfaces[1]: the surface is not planar"), 1);
    EXPECT_EQ(count("not planar"), 1); // the walls at the corner stay planar
    // Before the lift only the dented prism was reported.
    ASSERT_TRUE(straight.ok);
    EXPECT_EQ(straight.warnings.size(), 3u);
}

TEST(LevelFile, RoundTripKeepsEveryNumberExactly) {
    // These are values that careless printing would damage: repeating fractions, the smallest and
    // largest doubles and a negative zero. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so the neighbour it was rounded to is what must come back.
    const double doubles[] = {0.1,
                              1.0 / 3.0,
                              -2.5e-300,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(),
                              9007199254740993.0,
                              -0.0,
                              123456.789e10};
    // The same idea in single precision: 1e-45f becomes the smallest float above zero, and
    // 16777217 is 2^24 + 1, which rounds to 16777216 before it is ever stored.
    const float floats[] = {0.1f, 1.0f / 3.0f, 3.4e38f, 1e-45f, -0.0f, 16777217.0f, 0.7f, 2.5f};
    LevelBuilder builder;
    const int box = builder.AddBox({0.1, 1.0 / 3.0, -7.25}, {2.2, 3.3, 1e-3});
    builder.SetSectorLight(box, doubles[1]);
    builder.SetExtraLight(box, 2, doubles[2]);
    for (int f = 0; f < 6; ++f) {
        // The indices stay within the 8 floats for all six faces: face 5 uses 5, 6, 7 and 2. Face
        // 0 takes 0.1, 1/3, 3.4e38 and 2.5, the row searched for in the text at the end.
        builder.SetSurfaceLight(box, f, {floats[f], floats[f + 1], floats[f + 2], floats[7 - f]});
    }
    // A light's numbers must lie within single precision (the bake takes them so); the largest
    // double goes through a surface's extra light instead.
    std::vector<double> lightDoubles;
    for (const double d : doubles) {
        // Only the largest double lies above the float limit. It becomes the extra light of
        // surface 3, which is compared with doubles[4] further down.
        if (std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) {
            lightDoubles.push_back(d);
        } else {
            builder.SetExtraLight(box, 3, d);
        }
    }
    // Exactly one value may have been diverted. If another out-of-range number joined the list, it
    // would overwrite the extra light of surface 3 and the comparison with doubles[4] would no
    // longer cover both.
    ASSERT_EQ(lightDoubles.size(), std::size(doubles) - 1);
    for (const double d : lightDoubles) {
        builder.AddLight({.position = {d, -d, d / 3},
                          .color = {floats[0], floats[1], floats[4]},
                          .intensity = d,
                          .range = d * 0.5,
                          .colorScale = floats[2]});
    }
    const RefLevel& original = builder.Level();
    const std::string text = WriteLevel(original);
    const LevelLoadResult loaded = ParseLevel(text);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const RefLevel& back = loaded.level;
    ASSERT_EQ(back.sectors.size(), 1u);
    for (std::size_t v = 0; v < 8; ++v) {
        const Vec3d& a = original.sectors[0].vertices[v];
        const Vec3d& b = back.sectors[0].vertices[v];
        EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z)) << v;
    }
    EXPECT_TRUE(SameBits(back.sectors[0].light, original.sectors[0].light));
    EXPECT_TRUE(SameBits(back.sectors[0].surfaces[2].extraLight, doubles[2]));
    EXPECT_TRUE(SameBits(back.sectors[0].surfaces[3].extraLight, doubles[4]));
    for (std::size_t f = 0; f < 6; ++f) {
        for (std::size_t k = 0; k < 4; ++k) {
            for (std::size_t c = 0; c < 4; ++c) {
                // The first index is the corner and the second is intensity, r, g or b.
                EXPECT_TRUE(SameBits(back.sectors[0].surfaces[f].light[k][c],
                                     original.sectors[0].surfaces[f].light[k][c]))
                    << f << " " << k << " " << c;
            }
        }
    }
    ASSERT_EQ(back.lights.size(), lightDoubles.size());
    for (std::size_t i = 0; i < back.lights.size(); ++i) {
        const RefLight& a = original.lights[i];
        const RefLight& b = back.lights[i];
        EXPECT_TRUE(SameBits(a.position.x, b.position.x) && SameBits(a.position.y, b.position.y) &&
                    SameBits(a.position.z, b.position.z))
            << i;
        EXPECT_TRUE(SameBits(a.intensity, b.intensity)) << i;
        EXPECT_TRUE(SameBits(a.range, b.range)) << i;
        // The third colour is the negative zero from the list of floats, so a sign lost in writing
        // or reading shows up here.
        EXPECT_TRUE(SameBits(a.color[2], b.color[2]) && SameBits(a.colorScale, b.colorScale)) << i;
    }
    // Writing the loaded level gives the same text.
    EXPECT_EQ(WriteLevel(back), text);
    // Short forms where they are exact.
    EXPECT_NE(text.find("[0.1, 0.33333334, 3.4e+38, 2.5]"), std::string::npos) << text;
}

TEST(LevelFile, UnknownKeysSurviveARoundTripAtEveryLevel) {
    Opening door;
    Json document = TwoRoomDocument(&door);
    // The sample mixes text, a nested object and a list with an integer, a fraction, null and
    // true, so a reader that kept only simple values would be caught.
    const Json extra = {{"note", "kept"}, {"nested", {{"list", {1, 2.5, nullptr, true}}}}};
    document["tool"] = extra;
    document["layers"][0]["color"] = extra;
    document["sectors"][1]["sound"] = extra;
    document["sectors"][0]["surfaces"][2]["uv"] = extra;
    // The portal found through the door is used because an ordinary wall has no adjoin object to
    // put a key into.
    document["sectors"][0]["surfaces"][door.surfaceA]["adjoin"]["note"] = extra;
    document["lights"][0]["falloff"] = extra;
    document["cogs"][0]["links"] = extra;
    document["cogs"][0]["symbols"][0]["hint"] = extra;
    const LevelLoadResult loaded = ParseLevel(document.dump());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const Json written = Json::parse(WriteLevel(loaded.level));
    EXPECT_EQ(written["tool"], extra);
    EXPECT_EQ(written["layers"][0]["color"], extra);
    EXPECT_EQ(written["sectors"][1]["sound"], extra);
    EXPECT_EQ(written["sectors"][0]["surfaces"][2]["uv"], extra);
    EXPECT_EQ(written["sectors"][0]["surfaces"][door.surfaceA]["adjoin"]["note"], extra);
    EXPECT_EQ(written["lights"][0]["falloff"], extra);
    EXPECT_EQ(written["cogs"][0]["links"], extra);
    EXPECT_EQ(written["cogs"][0]["symbols"][0]["hint"], extra);
    // Everything the format knows is the same too.
    Json expected = document;
    // The whole lists are compared, known and unknown keys together. An ordered_json object also
    // compares the order of its keys, so the added ones must be written after the known ones,
    // where the test put them.
    EXPECT_EQ(written["sectors"], expected["sectors"]);
    EXPECT_EQ(written["lights"], expected["lights"]);
}

TEST(LevelFile, SaveWritesAtomicallyAndAFailedSaveLeavesTheOldFile) {
    ScratchFolder folder;
    TwoRooms rooms = MakeTwoRooms();
    const auto path = folder.Path() / "rooms.level.json";
    std::string error;
    ASSERT_TRUE(SaveLevelFile(rooms.level, path, &error)) << error;
    const LevelLoadResult loaded = LoadLevelFile(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(WriteLevel(loaded.level), WriteLevel(rooms.level));

    // Overwrite with a changed level.
    rooms.level.sectors[0].light = 0.5;
    ASSERT_TRUE(SaveLevelFile(rooms.level, path, &error)) << error;
    // Comparing the raw bytes shows that the new text replaced the old completely, with nothing
    // left over from the earlier save.
    EXPECT_EQ(ReadBytes(path), WriteLevel(rooms.level));

    // A name so long that the temporary file beside it cannot be made.
    const std::string longName(250, 'x');
    const auto longPath = folder.Write(longName, "old content");
    EXPECT_FALSE(SaveLevelFile(rooms.level, longPath, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // The save failed before the target was touched, so the old content must still be there in
    // full.
    EXPECT_EQ(ReadBytes(longPath), "old content");

    // A folder in the way, and a missing folder.
    std::filesystem::create_directory(folder.Path() / "taken.level.json");
    // A folder cannot be replaced by a file, so here the save fails because of what already holds
    // the target name. Any temporary file made on the way has to be removed again, which the count
    // below checks.
    EXPECT_FALSE(SaveLevelFile(rooms.level, folder.Path() / "taken.level.json", &error));
    // The missing folder "no" must not be created as a side effect, or it would add a fourth entry
    // to the count.
    EXPECT_FALSE(SaveLevelFile(rooms.level, folder.Path() / "no" / "such.level.json", &error));

    // No temporary files are left behind.
    int entries = 0;
    // The listing does not go into subfolders, so the folder in the way counts once.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3); // rooms, the long-named file, the folder
}
