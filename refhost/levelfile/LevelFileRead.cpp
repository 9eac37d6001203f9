// Reading level files: JSON -> RefLevel with every structural check, then the level checks.
#include "refhost/levelfile/JsonFault.h"
#include "refhost/levelfile/LevelCheck.h"
#include "refhost/levelfile/LevelFile.h"
#include "refhost/levelfile/NumberLimits.h"
#include "refhost/project/CogScript.h"
#include "refhost/project/ProjectFiles.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

// Thrown by Fail and caught in ParseLevel. It does not derive from std::exception, so it needs a
// catch clause of its own there. The place is held as finished text because the Place chain it
// came from lives in stack frames that the throw unwinds.
struct FormatError {
    std::string place;
    std::string message;
};

// Where in the document a value sits; a chain of keys and indices on the stack, rendered as
// text ("sectors[3].surfaces[2].adjoin") only when a fault is reported.
struct Place {
    // Not owned: the parent must outlive this Place. Null marks the start of the chain.
    const Place* parent = nullptr;
    const char* key = nullptr; // null for an index
    std::size_t index = 0;

    // Recurses to the start of the chain first, so the text builds from the outside in. Keys are
    // joined with a dot unless nothing precedes them, and indices are appended directly:
    // "sectors", then index 3, then "surfaces" gives "sectors[3].surfaces".
    std::string Text() const {
        std::string out = parent == nullptr ? std::string() : parent->Text();
        if (key != nullptr) {
            if (!out.empty()) {
                out += '.';
            }
            out += key;
        } else {
            out += "[" + std::to_string(index) + "]";
        }
        return out;
    }
};

// Keeps the address of `place`, so the parent has to be a named Place or a temporary used within
// the same full expression. Storing the result of a Join on a temporary would leave a dangling
// parent.
Place Join(const Place& place, const char* key) {
    return {&place, key, 0};
}
Place Index(const Place& place, std::size_t i) {
    return {&place, nullptr, i};
}

// Renders the place before throwing, while the whole chain is still alive. Being [[noreturn]], it
// lets the readers below use a value straight after the check that guards it.
[[noreturn]] void Fail(const Place& place, std::string message) {
    throw FormatError{place.Text(), std::move(message)};
}

// Deepest nesting of arrays and objects, found without building anything, so that deep
// documents are refused before any recursive step sees them.
bool NestingWithin(std::string_view text, int limit) {
    // Counts open brackets outside strings. With limit 2, "[[[" fails at its third bracket, when
    // depth becomes 3. Mismatched or stray closers are not detected here; they are left to the
    // JSON parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

const Json& ExpectObject(const Json& value, const Place& place) {
    if (!value.is_object()) {
        Fail(place, "expected an object");
    }
    return value;
}

// The limit is tested before callers loop over the array or reserve memory for it, so a file
// cannot make them do more work than the limit allows.
const Json& ExpectArray(const Json& value, const Place& place, std::size_t limit) {
    if (!value.is_array()) {
        Fail(place, "expected an array");
    }
    if (value.size() > limit) {
        Fail(place, "more than " + std::to_string(limit) + " entries");
    }
    return value;
}

// Returns a pointer into the document, or null when the key is absent. A key that is present with
// the value null gives a non-null pointer, so callers that accept null must test for it
// separately.
const Json* Find(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// For keys without a default. The fault is reported at the enclosing object's place, since the
// missing value has none of its own.
const Json& Require(const Json& object, const char* key, const Place& place) {
    const Json* value = Find(object, key);
    if (value == nullptr) {
        Fail(place, std::string("missing required key \"") + key + "\"");
    }
    return *value;
}

// Integers are accepted too, so 5 and 5.0 both read as 5.0. An empty fault string means the number
// passed.
double ReadDouble(const Json& value, const Place& place) {
    if (!value.is_number()) {
        Fail(place, "expected a number");
    }
    const double number = value.get<double>();
    if (std::string fault = FiniteNumberFault(number); !fault.empty()) {
        Fail(place, fault);
    }
    return number;
}

// A number the bake takes in single precision, kept as read.
double ReadSingleRange(const Json& value, const Place& place) {
    const double number = ReadDouble(value, place);
    if (std::string fault = SingleRangeFault(number); !fault.empty()) {
        Fail(place, fault);
    }
    return number;
}

// The range check has to come before the cast, because converting a double outside float's range
// is undefined behaviour.
float ReadFloat(const Json& value, const Place& place) {
    return static_cast<float>(ReadSingleRange(value, place));
}

// Both bounds are inclusive, and `hi` must not be negative because it is cast to unsigned below. A
// number written with a fraction or exponent, such as 2.0, is not an integer here and is refused.
long long ReadInteger(const Json& value, const Place& place, long long lo, long long hi) {
    long long number = 0;
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this case must be tested first. Comparing while still unsigned stops values
    // above the signed 64-bit maximum from wrapping negative: for ReadUint32, 4294967296 exceeds
    // 4294967295 and fails here.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) {
            Fail(place, "the integer is out of range");
        }
        number = static_cast<long long>(u);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else {
        Fail(place, "expected an integer");
    }
    // Catches what the unsigned branch cannot: negative numbers below `lo`, such as -1 for
    // ReadUint32, and signed values outside the range.
    if (number < lo || number > hi) {
        Fail(place, "the integer is out of range");
    }
    return number;
}

std::int32_t ReadInt32(const Json& value, const Place& place) {
    return static_cast<std::int32_t>(ReadInteger(value, place,
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t ReadUint32(const Json& value, const Place& place) {
    return static_cast<std::uint32_t>(
        ReadInteger(value, place, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The reference points into the document and is valid only while that is alive and unchanged;
// callers copy or intern the text.
const std::string& ReadString(const Json& value, const Place& place) {
    if (!value.is_string()) {
        Fail(place, "expected a string");
    }
    return value.get_ref<const std::string&>();
}

bool ReadBool(const Json& value, const Place& place) {
    if (!value.is_boolean()) {
        Fail(place, "expected true or false");
    }
    return value.get<bool>();
}

Vec3d ReadPoint(const Json& value, const Place& place) {
    // The limit of 3 refuses longer arrays, and the size test that follows refuses shorter ones:
    // four entries fail as "more than 3 entries", two as "expected [x, y, z]".
    ExpectArray(value, place, 3);
    if (value.size() != 3) {
        Fail(place, "expected [x, y, z]");
    }
    return {ReadDouble(value[0], Index(place, 0)), ReadDouble(value[1], Index(place, 1)),
            ReadDouble(value[2], Index(place, 2))};
}

// A light's position: the bake places lights in single precision.
Vec3d ReadSinglePoint(const Json& value, const Place& place) {
    ExpectArray(value, place, 3);
    if (value.size() != 3) {
        Fail(place, "expected [x, y, z]");
    }
    // Each coordinate is range checked on its own, so a fault names the exact entry, such as
    // "lights[0].position[2]".
    return {ReadSingleRange(value[0], Index(place, 0)), ReadSingleRange(value[1], Index(place, 1)),
            ReadSingleRange(value[2], Index(place, 2))};
}

// A name that is a string or null; null gives kNoString.
int ReadName(const Json& object, const char* key, const Place& place, StringPool& strings) {
    // A missing key counts as null. Any other value that is not a string is refused by ReadString.
    const Json* value = Find(object, key);
    if (value == nullptr || value->is_null()) {
        return kNoString;
    }
    return strings.InternUtf8(ReadString(*value, Join(place, key)));
}

// The keys this reader does not know, as a compact JSON object ("" when there are none).
std::string Unknown(const Json& object, std::initializer_list<const char*> known) {
    // An ordered object, so unknown keys keep the order they had in the file.
    Json extra = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isKnown = false;
        for (const char* key : known) {
            isKnown = isKnown || it.key() == key;
        }
        if (!isKnown) {
            extra[it.key()] = it.value();
        }
    }
    return extra.empty() ? std::string() : extra.dump();
}

RefLayer ReadLayer(const Json& value, const Place& place) {
    ExpectObject(value, place);
    RefLayer layer;
    layer.name = ReadString(Require(value, "name", place), Join(place, "name"));
    // With the key absent, the field keeps the value RefLayer starts with. The optional keys in
    // the other readers work the same way.
    if (const Json* shown = Find(value, "shown")) {
        layer.shown = ReadBool(*shown, Join(place, "shown"));
    }
    layer.extra = Unknown(value, {"name", "shown"});
    return layer;
}

RefSurface ReadSurface(const Json& value, const Place& place, StringPool& strings) {
    ExpectObject(value, place);
    RefSurface surface;
    const Place cornersPlace = Join(place, "corners");
    const Json& corners =
        ExpectArray(Require(value, "corners", place), cornersPlace, kMaxSurfaceCorners);
    // Only the integer's type and 32-bit range are checked here, as this function does not see the
    // sector's vertex list.
    for (std::size_t k = 0; k < corners.size(); ++k) {
        surface.corners.push_back(ReadInt32(corners[k], Index(cornersPlace, k)));
    }
    if (const Json* light = Find(value, "light")) {
        const Place lightPlace = Join(place, "light");
        // The number of entries is not compared with the number of corners here; only the upper
        // limit applies.
        ExpectArray(*light, lightPlace, kMaxSurfaceCorners);
        for (std::size_t k = 0; k < light->size(); ++k) {
            const Place entryPlace = Index(lightPlace, k);
            const Json& entry = ExpectArray((*light)[k], entryPlace, 4);
            // ExpectArray has already refused more than 4 entries, so this catches fewer.
            if (entry.size() != 4) {
                Fail(entryPlace, "expected [intensity, r, g, b]");
            }
            CornerLight corner{};
            for (std::size_t c = 0; c < 4; ++c) {
                corner[c] = ReadFloat(entry[c], Index(entryPlace, c));
            }
            surface.light.push_back(corner);
        }
    } else {
        // Without a "light" key each corner gets a zero entry, so four corners give four zero
        // lights. The writer relies on this when it leaves out an all-zero list, and an explicit
        // [] stays empty instead.
        surface.light.assign(surface.corners.size(), CornerLight{});
    }
    // An absent key and an explicit null both mean no adjoin and leave the adjoin fields as they
    // started. Once the object is present, "sector" and "surface" are required and only "flags" is
    // optional.
    if (const Json* adjoin = Find(value, "adjoin"); adjoin != nullptr && !adjoin->is_null()) {
        const Place adjoinPlace = Join(place, "adjoin");
        ExpectObject(*adjoin, adjoinPlace);
        surface.adjoinSector =
            ReadInt32(Require(*adjoin, "sector", adjoinPlace), Join(adjoinPlace, "sector"));
        surface.adjoinSurface =
            ReadInt32(Require(*adjoin, "surface", adjoinPlace), Join(adjoinPlace, "surface"));
        // Only the lower bound can be tested here, because the sector list is still being read and
        // its length is not known to this function. A value of -1 is reported at "adjoin.sector"
        // as "sector -1 is out of range".
        if (surface.adjoinSector < 0) {
            Fail(Join(adjoinPlace, "sector"),
                 "sector " + std::to_string(surface.adjoinSector) + " is out of range");
        }
        if (const Json* flags = Find(*adjoin, "flags")) {
            surface.adjoinFlags = ReadUint32(*flags, Join(adjoinPlace, "flags"));
        }
        surface.adjoinExtra = Unknown(*adjoin, {"sector", "surface", "flags"});
    }
    if (const Json* flags = Find(value, "surface_flags")) {
        surface.surfaceFlags = ReadUint32(*flags, Join(place, "surface_flags"));
    }
    if (const Json* flags = Find(value, "face_flags")) {
        surface.faceFlags = ReadUint32(*flags, Join(place, "face_flags"));
    }
    // Takes the surface's place, not the key's, because ReadName joins the key itself.
    surface.material = ReadName(value, "material", place, strings);
    if (const Json* mode = Find(value, "geometry_mode")) {
        surface.geometryMode = ReadInt32(*mode, Join(place, "geometry_mode"));
    }
    if (const Json* mode = Find(value, "lighting_mode")) {
        surface.lightingMode = ReadInt32(*mode, Join(place, "lighting_mode"));
    }
    if (const Json* extraLight = Find(value, "extra_light")) {
        surface.extraLight = ReadDouble(*extraLight, Join(place, "extra_light"));
    }
    surface.extra = Unknown(value, {"corners", "light", "adjoin", "surface_flags", "face_flags",
                                    "material", "geometry_mode", "lighting_mode", "extra_light"});
    return surface;
}

// `strings` is the pool of the level being read; the ids stored in the sector and its surfaces
// mean something only together with that pool.
RefSector ReadSector(const Json& value, const Place& place, StringPool& strings) {
    ExpectObject(value, place);
    RefSector sector;
    if (const Json* flags = Find(value, "flags")) {
        sector.flags = ReadUint32(*flags, Join(place, "flags"));
    }
    if (const Json* light = Find(value, "light")) {
        sector.light = ReadDouble(*light, Join(place, "light"));
    }
    sector.colormap = ReadName(value, "colormap", place, strings);
    if (const Json* layer = Find(value, "layer")) {
        sector.layer = ReadInt32(*layer, Join(place, "layer"));
    }
    const Place verticesPlace = Join(place, "vertices");
    const Json& vertices =
        ExpectArray(Require(value, "vertices", place), verticesPlace, kMaxSectorVertices);
    // Reserving is bounded, since ExpectArray has already refused a count above
    // kMaxSectorVertices.
    sector.vertices.reserve(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        sector.vertices.push_back(ReadPoint(vertices[v], Index(verticesPlace, v)));
    }
    const Place surfacesPlace = Join(place, "surfaces");
    const Json& surfaces =
        ExpectArray(Require(value, "surfaces", place), surfacesPlace, kMaxSectorSurfaces);
    sector.surfaces.reserve(surfaces.size());
    for (std::size_t f = 0; f < surfaces.size(); ++f) {
        sector.surfaces.push_back(ReadSurface(surfaces[f], Index(surfacesPlace, f), strings));
    }
    sector.extra = Unknown(value, {"flags", "light", "colormap", "layer", "vertices", "surfaces"});
    return sector;
}

RefLight ReadLight(const Json& value, const Place& place) {
    ExpectObject(value, place);
    RefLight light;
    // The only required key of a light; the rest keep RefLight's initial values when absent.
    light.position = ReadSinglePoint(Require(value, "position", place), Join(place, "position"));
    if (const Json* intensity = Find(value, "intensity")) {
        light.intensity = ReadSingleRange(*intensity, Join(place, "intensity"));
    }
    if (const Json* range = Find(value, "range")) {
        light.range = ReadSingleRange(*range, Join(place, "range"));
    }
    if (const Json* color = Find(value, "color")) {
        const Place colorPlace = Join(place, "color");
        ExpectArray(*color, colorPlace, 3);
        if (color->size() != 3) {
            Fail(colorPlace, "expected [r, g, b]");
        }
        // Colour channels are stored as floats, unlike intensity and range, which stay doubles
        // after their single range check.
        for (std::size_t c = 0; c < 3; ++c) {
            light.color[c] = ReadFloat((*color)[c], Index(colorPlace, c));
        }
    }
    if (const Json* scale = Find(value, "color_scale")) {
        light.colorScale = ReadFloat(*scale, Join(place, "color_scale"));
    }
    if (const Json* flags = Find(value, "flags")) {
        light.flags = ReadUint32(*flags, Join(place, "flags"));
    }
    if (const Json* layer = Find(value, "layer")) {
        light.layer = ReadInt32(*layer, Join(place, "layer"));
    }
    light.extra = Unknown(
        value, {"position", "intensity", "range", "color", "color_scale", "flags", "layer"});
    return light;
}

RefCog ReadCog(const Json& value, const Place& place, StringPool& strings) {
    ExpectObject(value, place);
    RefCog cog;
    const Place scriptPlace = Join(place, "script");
    const std::string& script = ReadString(Require(value, "script", place), scriptPlace);
    // Refused before interning, so an empty name never enters the pool from here.
    if (script.empty()) {
        Fail(scriptPlace, "the script name is empty");
    }
    cog.script = strings.InternUtf8(script);
    if (const Json* symbols = Find(value, "symbols")) {
        const Place symbolsPlace = Join(place, "symbols");
        ExpectArray(*symbols, symbolsPlace, kMaxCogSymbolsPerCog);
        for (std::size_t i = 0; i < symbols->size(); ++i) {
            const Place symbolPlace = Index(symbolsPlace, i);
            const Json& entry = ExpectObject((*symbols)[i], symbolPlace);
            RefCogSymbol symbol;
            symbol.name =
                ReadString(Require(entry, "name", symbolPlace), Join(symbolPlace, "name"));
            const Place typePlace = Join(symbolPlace, "type");
            symbol.typeWord = ReadString(Require(entry, "type", symbolPlace), typePlace);
            // The lookup gives 0 for a word it does not know, and that is refused. The word itself
            // is kept next to the number because the writer saves the word.
            symbol.type = CogSymbolTypeNumber(symbol.typeWord);
            if (symbol.type == 0) {
                Fail(typePlace, "unknown symbol type \"" + symbol.typeWord + "\"");
            }
            symbol.value = ReadName(entry, "value", symbolPlace, strings);
            symbol.extra = Unknown(entry, {"name", "type", "value"});
            cog.symbols.push_back(std::move(symbol));
        }
    }
    cog.extra = Unknown(value, {"script", "symbols"});
    return cog;
}

RefLevel ReadLevel(const Json& document) {
    // The document itself is named "level" in messages; its keys are named bare.
    const Place self{nullptr, "level", 0};
    // The key is empty rather than null, because a null key would render as "[0]". With empty
    // parent text no dot is added, so Join(root, "layers") reads "layers". Missing keys are
    // reported against `self` instead, as "level: missing required key ...".
    const Place root{nullptr, "", 0};
    ExpectObject(document, self);
    // Format and version are checked before anything else is read, so a file of another kind gets
    // that message and not a fault about some inner key.
    const Json& format = Require(document, "format", self);
    if (!format.is_string() || format.get_ref<const std::string&>() != kLevelFormatName) {
        Fail(Join(root, "format"), std::string("expected \"") + kLevelFormatName + "\"");
    }
    const Json& version = Require(document, "version", self);
    // The version must be written as an integer; 1.0 would be refused whatever its value.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kLevelFormatVersion) {
        Fail(Join(root, "version"), "expected " + std::to_string(kLevelFormatVersion));
    }
    RefLevel level;
    // Names are interned into the level's own pool, which travels with the level when ParseLevel
    // moves it out.
    level.masterColormap = ReadName(document, "master_colormap", root, level.strings);
    if (const Json* layers = Find(document, "layers")) {
        const Place place = Join(root, "layers");
        ExpectArray(*layers, place, kMaxLayers);
        // The file's list replaces whatever layers a new RefLevel starts with. Without the key
        // those stay, while an explicit [] leaves no layers at all.
        level.layers.clear();
        for (std::size_t i = 0; i < layers->size(); ++i) {
            level.layers.push_back(ReadLayer((*layers)[i], Index(place, i)));
        }
    }
    const Place sectorsPlace = Join(root, "sectors");
    const Json& sectors =
        ExpectArray(Require(document, "sectors", self), sectorsPlace, kMaxSectors);
    level.sectors.reserve(sectors.size());
    for (std::size_t s = 0; s < sectors.size(); ++s) {
        level.sectors.push_back(ReadSector(sectors[s], Index(sectorsPlace, s), level.strings));
    }
    if (const Json* lights = Find(document, "lights")) {
        const Place place = Join(root, "lights");
        ExpectArray(*lights, place, kMaxLights);
        for (std::size_t i = 0; i < lights->size(); ++i) {
            level.lights.push_back(ReadLight((*lights)[i], Index(place, i)));
        }
    }
    if (const Json* cogs = Find(document, "cogs")) {
        const Place place = Join(root, "cogs");
        ExpectArray(*cogs, place, kMaxCogs);
        for (std::size_t i = 0; i < cogs->size(); ++i) {
            level.cogs.push_back(ReadCog((*cogs)[i], Index(place, i), level.strings));
        }
    }
    if (const Json* selection = Find(document, "selection")) {
        const Place place = Join(root, "selection");
        // Limited by the sector maximum. Entries are only checked to be 32-bit integers here;
        // repeats and unknown sector numbers are not looked for.
        ExpectArray(*selection, place, kMaxSectors);
        for (std::size_t i = 0; i < selection->size(); ++i) {
            level.selection.push_back(ReadInt32((*selection)[i], Index(place, i)));
        }
    }
    level.extra = Unknown(document, {"format", "version", "master_colormap", "layers", "sectors",
                                     "lights", "cogs", "selection"});
    return level;
}

LevelLoadResult Refused(std::string message) {
    LevelLoadResult result;
    // Copied first and moved second: swapping the two would copy a moved-from string. `error` and
    // `errors` end up with the same text.
    result.error = message;
    result.errors.push_back(std::move(message));
    return result;
}
} // namespace

// Runs from cheap to costly: size, nesting, parsing, structure, then the level checks. The
// structural checks stop at the first fault, while CheckLevel can report several issues at once.
// Faults come back in the result, with the exceptions raised on the way turned into messages.
LevelLoadResult ParseLevel(std::string_view text) {
    try {
        if (text.size() > kMaxLevelFileBytes) {
            return Refused("level: the file is larger than " + std::to_string(kMaxLevelFileBytes) +
                           " bytes");
        }
        // Has to run before Json::parse and DescribeJsonFault, so that neither is handed a
        // document nested deeper than the limit.
        if (!NestingWithin(text, kMaxJsonDepth)) {
            return Refused("level: the document nests deeper than " +
                           std::to_string(kMaxJsonDepth) + " levels");
        }
        Json document;
        try {
            // Only the JSON library's exceptions are handled by the inner catch; std::bad_alloc
            // passes on to the outer handlers.
            document = Json::parse(text.begin(), text.end());
        } catch (const Json::exception&) {
            // The parser's own message carries its codes and buffers; say it in words instead.
            const std::string fault = DescribeJsonFault(text);
            return Refused(fault.empty() ? "level: not valid JSON" : fault);
        }
        LevelLoadResult result;
        RefLevel level = ReadLevel(document);
        // Issues are sorted into errors and warnings in the order CheckLevel gives them. Warnings
        // stay in the result whether or not the level is accepted.
        for (const LevelIssue& issue : CheckLevel(level)) {
            (issue.error ? result.errors : result.warnings).push_back(issue.Text());
        }
        // One error is enough to refuse the level. `error` repeats the first of them, and `level`
        // is left unset so that a refused level is not handed out.
        if (!result.errors.empty()) {
            result.error = result.errors.front();
            return result;
        }
        result.ok = true;
        result.level = std::move(level);
        return result;
    } catch (const FormatError& e) {
        // Gives messages such as "sectors[3].surfaces[2].adjoin.sector: sector -1 is out of
        // range".
        return Refused(e.place + ": " + e.message);
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would otherwise catch std::bad_alloc
        // as its base class.
        return Refused("level: out of memory");
    } catch (const std::exception& e) {
        return Refused(std::string("level: ") + e.what());
    }
}

LevelLoadResult LoadLevelFile(const std::filesystem::path& path) {
    std::error_code error;
    // The overload taking an error_code reports a missing or unreadable file through `error`
    // instead of throwing, and nothing in this function would catch a throw.
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return Refused("cannot read '" + path.string() + "': " + error.message());
    }
    // Tested before reading, so an oversized file is refused with the limit in the message and
    // without loading it.
    if (size > kMaxLevelFileBytes) {
        return Refused("cannot read '" + path.string() + "': the file is larger than " +
                       std::to_string(kMaxLevelFileBytes) + " bytes");
    }
    // The limit is passed again because the file can grow between the size query and the read.
    const auto text = ReadSmallFile(path, kMaxLevelFileBytes);
    if (!text) {
        return Refused("cannot read '" + path.string() + "'");
    }
    return ParseLevel(*text);
}
