// Writing level files: numbers in their shortest exact form, unknown keys written back, and
// an atomic save.
#include "refhost/files/AtomicFile.h"
#include "refhost/levelfile/LevelFile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {
using Json = nlohmann::ordered_json;

// The loader refuses what is not finite, so writing it would make a file no command opens
// again: the save fails instead.
void RequireFinite(double value) {
    // The exception ends the whole write. SaveLevelFile turns it into its error text; a direct
    // caller of WriteLevel has to handle it.
    if (!std::isfinite(value)) {
        throw std::runtime_error("the level holds a number that is not finite");
    }
}

std::string DoubleText(double value) {
    RequireFinite(value);
    // Zero is handled apart to keep its sign. to_chars would give "-0", which the JSON parser
    // reads as the integer 0 and so loses the sign; "-0.0" is read as a floating point number.
    if (value == 0.0) {
        return std::signbit(value) ? "-0.0" : "0";
    }
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the result needs no error check.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The shortest decimal that reads back (as a double, then rounded) to the same float.
std::string FloatText(float value) {
    RequireFinite(static_cast<double>(value));
    if (value == 0.0f) {
        return std::signbit(value) ? "-0.0" : "0";
    }
    char text[64];
    // The float overload gives the shortest text for a float: 0.1f becomes "0.1", where the same
    // value widened to double would need "0.10000000149011612".
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string shortest(text, result.ptr);
    // Repeats what ReadFloat does, parsing to double and then rounding to float. Rounding twice
    // can land on a neighbouring float; in that case the exact double text is used, which always
    // casts back to the same value.
    if (static_cast<float>(std::strtod(shortest.c_str(), nullptr)) == value) {
        return shortest;
    }
    return DoubleText(static_cast<double>(value));
}

std::string StringText(std::string_view text) {
    // Non-ASCII characters are written as they are. Bytes that are not valid UTF-8 become the
    // replacement character, where the default handler would throw and fail the save.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Builds the text in `out_` in one pass, with `first_` deciding whether the next key needs a
// comma. Multi-line objects use Key, one-line objects InlineKey. Each method that opens an object
// sets `first_` to true, and it must be false again before the enclosing object goes on. An
// instance is good for one Run.
class Writer {
public:
    explicit Writer(const RefLevel& level) : level_(level) {}

    std::string Run() {
        out_ += "{\n";
        Key(1, "format");
        out_ += StringText(kLevelFormatName);
        Key(1, "version");
        out_ += std::to_string(kLevelFormatVersion);
        // Left out when there is no name, since ReadName gives kNoString for a missing key.
        if (level_.masterColormap != kNoString) {
            Key(1, "master_colormap");
            Name(level_.masterColormap);
        }
        // Written even when empty: without the key, ReadLevel would keep the layers a new RefLevel
        // starts with. "sectors" is written unconditionally too, because the reader requires it.
        Key(1, "layers");
        List(1, level_.layers.size(), [&](std::size_t i) { Layer(level_.layers[i]); });
        Key(1, "sectors");
        List(1, level_.sectors.size(), [&](std::size_t i) { Sector(level_.sectors[i]); });
        if (!level_.lights.empty()) {
            Key(1, "lights");
            List(1, level_.lights.size(), [&](std::size_t i) { Light(level_.lights[i]); });
        }
        if (!level_.cogs.empty()) {
            Key(1, "cogs");
            List(1, level_.cogs.size(), [&](std::size_t i) { Cog(level_.cogs[i]); });
        }
        if (!level_.selection.empty()) {
            Key(1, "selection");
            out_ += "[";
            for (std::size_t i = 0; i < level_.selection.size(); ++i) {
                out_ += i == 0 ? "" : ", ";
                out_ += std::to_string(level_.selection[i]);
            }
            out_ += "]";
        }
        Extra(1, level_.extra);
        out_ += "\n}\n";
        // A member is not moved implicitly on return, so the move avoids copying the whole text.
        // It leaves `out_` spent.
        return std::move(out_);
    }

private:
    void Indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 2, ' '); }

    // Starts a key of a multi-line object at `depth` (a comma before every key but the first
    // of the object is handled by `first_`).
    void Key(int depth, std::string_view key) {
        if (!first_) {
            out_ += ",\n";
        }
        first_ = false;
        Indent(depth);
        out_ += StringText(key);
        out_ += ": ";
    }

    // Starts a key of a one-line object.
    void InlineKey(std::string_view key) {
        if (!first_) {
            out_ += ", ";
        }
        first_ = false;
        out_ += StringText(key);
        out_ += ": ";
    }

    // Puts each item on its own line, one step deeper than `depth`, and adds the commas between
    // them, so `item` must write only the value itself. At depth 1 the items start at 4 spaces and
    // the closing bracket at 2.
    template <typename Item>
    void List(int depth, std::size_t count, Item item) {
        if (count == 0) {
            out_ += "[]";
            return;
        }
        out_ += "[\n";
        for (std::size_t i = 0; i < count; ++i) {
            Indent(depth + 1);
            item(i);
            out_ += i + 1 < count ? ",\n" : "\n";
        }
        Indent(depth);
        out_ += "]";
        // Items that are objects use `first_` for their own keys. The enclosing object already has
        // the key of this list, so its next key needs a comma.
        first_ = false;
    }

    void Name(int id) {
        // ReadName turns null back into kNoString.
        if (id == kNoString) {
            out_ += "null";
        } else {
            out_ += StringText(level_.strings.Utf8(id));
        }
    }

    void Point(const Vec3d& p) {
        out_ += "[" + DoubleText(p.x) + ", " + DoubleText(p.y) + ", " + DoubleText(p.z) + "]";
    }

    // Unknown keys, written after the known ones of the same object.
    void Extra(int depth, const std::string& extra) {
        // Empty means no unknown keys and must be caught here, as parsing an empty text throws.
        // Otherwise `extra` must be the text of a JSON object, as Unknown produces it; malformed
        // text makes the save fail. A negative depth selects the one-line form.
        if (extra.empty()) {
            return;
        }
        const Json object = Json::parse(extra);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (depth < 0) {
                InlineKey(it.key());
            } else {
                Key(depth, it.key());
            }
            out_ += it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    void Layer(const RefLayer& layer) {
        out_ += "{";
        first_ = true;
        InlineKey("name");
        out_ += StringText(layer.name);
        InlineKey("shown");
        out_ += layer.shown ? "true" : "false";
        Extra(-1, layer.extra);
        out_ += "}";
    }

    void Sector(const RefSector& sector) {
        // List has already indented this brace to 4 spaces, as sectors sit in a depth 1 list. That
        // is why the keys use depth 3 and the closing brace depth 2.
        out_ += "{\n";
        first_ = true;
        // A key left out reads back as the field's initial value, so a value may be skipped only
        // if it equals that initial value.
        if (sector.flags != 0) {
            Key(3, "flags");
            out_ += std::to_string(sector.flags);
        }
        Key(3, "light");
        out_ += DoubleText(sector.light);
        if (sector.colormap != kNoString) {
            Key(3, "colormap");
            Name(sector.colormap);
        }
        Key(3, "layer");
        out_ += std::to_string(sector.layer);
        Key(3, "vertices");
        List(3, sector.vertices.size(), [&](std::size_t i) { Point(sector.vertices[i]); });
        Key(3, "surfaces");
        List(3, sector.surfaces.size(), [&](std::size_t i) { Surface(sector.surfaces[i]); });
        Extra(3, sector.extra);
        out_ += "\n";
        Indent(2);
        out_ += "}";
        first_ = false;
    }

    void Surface(const RefSurface& surface) {
        out_ += "{";
        first_ = true;
        InlineKey("corners");
        out_ += "[";
        for (std::size_t k = 0; k < surface.corners.size(); ++k) {
            out_ += k == 0 ? "" : ", ";
            out_ += std::to_string(surface.corners[k]);
        }
        out_ += "]";
        bool anyLight = false;
        for (const CornerLight& light : surface.light) {
            for (const float channel : light) {
                // The sign test keeps a list whose only content is -0.0. NaN compares unequal to
                // zero, so it also gets the list written and is then refused by FloatText.
                anyLight = anyLight || channel != 0.0f || std::signbit(channel);
            }
        }
        // An all-zero list is left out only if it has one entry per corner, because that is what
        // ReadSurface fills in. A surface with four corners and no light entries is written as
        // "light": [], which reads back as empty and not as four zeros.
        if (anyLight || surface.light.size() != surface.corners.size()) {
            InlineKey("light");
            out_ += "[";
            for (std::size_t k = 0; k < surface.light.size(); ++k) {
                const CornerLight& light = surface.light[k];
                out_ += k == 0 ? "[" : ", [";
                for (std::size_t c = 0; c < light.size(); ++c) {
                    out_ += c == 0 ? "" : ", ";
                    out_ += FloatText(light[c]);
                }
                out_ += "]";
            }
            out_ += "]";
        }
        if (surface.HasAdjoin()) {
            InlineKey("adjoin");
            out_ += "{";
            // The nested object needs `first_` for its own keys, so the surface's value is saved
            // here and put back after the closing brace.
            const bool outerFirst = first_;
            first_ = true;
            InlineKey("sector");
            out_ += std::to_string(surface.adjoinSector);
            InlineKey("surface");
            out_ += std::to_string(surface.adjoinSurface);
            InlineKey("flags");
            out_ += std::to_string(surface.adjoinFlags);
            Extra(-1, surface.adjoinExtra);
            out_ += "}";
            first_ = outerFirst;
        }
        if (surface.surfaceFlags != 0) {
            InlineKey("surface_flags");
            out_ += std::to_string(surface.surfaceFlags);
        }
        if (surface.faceFlags != 0) {
            InlineKey("face_flags");
            out_ += std::to_string(surface.faceFlags);
        }
        if (surface.material != kNoString) {
            InlineKey("material");
            Name(surface.material);
        }
        // ReadSurface leaves the mode untouched when the key is absent, so the 4 here and the 3
        // below must match RefSurface's initial values. Changing one side alone would alter
        // surfaces on a save and reload.
        if (surface.geometryMode != 4) {
            InlineKey("geometry_mode");
            out_ += std::to_string(surface.geometryMode);
        }
        if (surface.lightingMode != 3) {
            InlineKey("lighting_mode");
            out_ += std::to_string(surface.lightingMode);
        }
        // The sign test keeps -0.0, which compares equal to 0.0 and would otherwise be dropped.
        if (surface.extraLight != 0.0 || std::signbit(surface.extraLight)) {
            InlineKey("extra_light");
            out_ += DoubleText(surface.extraLight);
        }
        Extra(-1, surface.extra);
        out_ += "}";
    }

    // Writes every known key, so a saved light does not depend on RefLight's initial values.
    // Doubles go through DoubleText and the float colour fields through FloatText, each matching
    // the type the reader stores.
    void Light(const RefLight& light) {
        out_ += "{";
        first_ = true;
        InlineKey("position");
        Point(light.position);
        InlineKey("intensity");
        out_ += DoubleText(light.intensity);
        InlineKey("range");
        out_ += DoubleText(light.range);
        InlineKey("color");
        out_ += "[" + FloatText(light.color[0]) + ", " + FloatText(light.color[1]) + ", " +
                FloatText(light.color[2]) + "]";
        InlineKey("color_scale");
        out_ += FloatText(light.colorScale);
        InlineKey("flags");
        out_ += std::to_string(light.flags);
        InlineKey("layer");
        out_ += std::to_string(light.layer);
        Extra(-1, light.extra);
        out_ += "}";
    }

    void Cog(const RefCog& cog) {
        out_ += "{";
        first_ = true;
        InlineKey("script");
        Name(cog.script);
        InlineKey("symbols");
        out_ += "[";
        for (std::size_t i = 0; i < cog.symbols.size(); ++i) {
            const RefCogSymbol& symbol = cog.symbols[i];
            out_ += i == 0 ? "{" : ", {";
            const bool outerFirst = first_;
            first_ = true;
            InlineKey("name");
            out_ += StringText(symbol.name);
            InlineKey("type");
            // Saves the word and not the number, since ReadCog looks the type up by its word.
            out_ += StringText(symbol.typeWord);
            InlineKey("value");
            Name(symbol.value);
            Extra(-1, symbol.extra);
            out_ += "}";
            first_ = outerFirst;
        }
        out_ += "]";
        Extra(-1, cog.extra);
        out_ += "}";
    }

    // Not owned: the level must outlive the Writer and stay unchanged while Run works.
    const RefLevel& level_;
    std::string out_;
    // True while the object being written has no key yet.
    bool first_ = true;
};

} // namespace

std::string WriteLevel(const RefLevel& level) {
    return Writer(level).Run();
}

bool SaveLevelFile(const RefLevel& level, const std::filesystem::path& path, std::string* error,
                   std::span<const std::filesystem::path> inputs) {
    // The whole text is built before the file is touched, so a level that cannot be written leaves
    // an existing file at `path` as it was.
    std::string text;
    try {
        text = WriteLevel(level);
    } catch (const std::exception& e) {
        // `error` may be null when the caller needs only the result.
        if (error != nullptr) {
            *error = "cannot write '" + path.string() + "': " + e.what();
        }
        return false;
    }
    return WriteFileAtomically(path, text, error, inputs);
}
