/*
 * Carries a light's fields to and from the text and colours that the panels show. FieldText reads
 * through FieldValue and formats the number, while ReadField parses and range-checks what was
 * typed before SetFieldValue stores it. Values travel as double throughout, although the colour
 * channels and the colour scale are stored as float, so those can come back slightly different
 * from what was set.
 */
#include "apps/editor/LightFields.h"

#include "refhost/levelfile/NumberLimits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

namespace editor {
namespace {

bool IsColor(LightField field) {
    return field == LightField::Red || field == LightField::Green || field == LightField::Blue;
}

// The argument's type decides the digits: 0.1f formatted as a float gives "0.1", but widened to
// double first it would give "0.10000000149011612".
template <typename Number>
QString Shortest(Number value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(text.data(), static_cast<int>(result.ptr - text.data()));
}

} // namespace

// The order of the tests is the rule: sun and spot flags together give "sun". Flags that name no
// kind, such as kHostLight_NotBlocked alone, fall through to "point".
QString LightKindName(std::uint32_t flags) {
    if ((flags & kHostLight_Sun) != 0) {
        return QStringLiteral("sun");
    }
    if ((flags & kHostLight_Sky) != 0) {
        return QStringLiteral("sky");
    }
    if ((flags & kHostLight_Anchor) != 0) {
        return QStringLiteral("sun anchor");
    }
    if ((flags & kHostLight_Ambient) != 0) {
        return QStringLiteral("ambient");
    }
    if ((flags & kHostLight_SpotLight) != 0) {
        return QStringLiteral("spot");
    }
    return QStringLiteral("point");
}

QColor SwatchColor(const RefLight& light) {
    // The 1.0 in the maximum leaves colours already within range undimmed. A colour of (2, 1, 0.5)
    // has top 2 and becomes (255, 127, 63), which keeps its hue; the clamp catches negative
    // channels.
    const float top = std::max({light.color[0], light.color[1], light.color[2], 1.0f});
    const auto channel = [&](float c) {
        return std::clamp(static_cast<int>(c / top * 255.0f), 0, 255);
    };
    return {channel(light.color[0]), channel(light.color[1]), channel(light.color[2])};
}

double FieldValue(const RefLight& light, LightField field) {
    switch (field) {
    case LightField::X:
        return light.position.x;
    case LightField::Y:
        return light.position.y;
    case LightField::Z:
        return light.position.z;
    case LightField::Intensity:
        return light.intensity;
    case LightField::Range:
        return light.range;
    case LightField::Red:
        return light.color[0];
    case LightField::Green:
        return light.color[1];
    case LightField::Blue:
        return light.color[2];
    case LightField::ColorScale:
        return light.colorScale;
    }
    return 0.0;
}

void SetFieldValue(RefLight& light, LightField field, double value) {
    switch (field) {
    case LightField::X:
        light.position.x = value;
        break;
    case LightField::Y:
        light.position.y = value;
        break;
    case LightField::Z:
        light.position.z = value;
        break;
    case LightField::Intensity:
        light.intensity = value;
        break;
    case LightField::Range:
        light.range = value;
        break;
    case LightField::Red:
        // Narrowing happens here, so a caller that wants to know whether the field changed must
        // compare what FieldValue reads back, not the double it passed in.
        light.color[0] = static_cast<float>(value);
        break;
    case LightField::Green:
        light.color[1] = static_cast<float>(value);
        break;
    case LightField::Blue:
        light.color[2] = static_cast<float>(value);
        break;
    case LightField::ColorScale:
        light.colorScale = static_cast<float>(value);
        break;
    }
}

QString FieldText(const RefLight& light, LightField field) {
    const double value = FieldValue(light, field);
    if (IsColor(field) || field == LightField::ColorScale) {
        // Back to float before formatting, or the digits added by widening to double would show.
        return Shortest(static_cast<float>(value));
    }
    return Shortest(value);
}

FieldInput ReadField(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        // A number too long for a double is still a number: it is out of range, not a typo.
        const std::string digits = text.trimmed().toStdString();
        const char* first = digits.data() + (digits.rfind('+', 0) == 0 ? 1 : 0);
        double ignored = 0.0;
        const auto [end, fault] = std::from_chars(first, digits.data() + digits.size(), ignored);
        // The whole text must have been consumed: "1e999" is out of range, while "1e999x" stops
        // before the x and is reported as not a number.
        if (fault == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
            return {std::nullopt, QStringLiteral("the number is out of single-precision range")};
        }
        return {std::nullopt, QStringLiteral("expected a number")};
    }
    // Every field of a light is a number the bake takes in single precision.
    if (const std::string fault = SingleRangeFault(value); !fault.empty()) {
        return {std::nullopt, QString::fromStdString(fault)};
    }
    return {value, {}};
}

QString FieldUndoLabel(LightField field, int lightIndex) {
    switch (field) {
    case LightField::X:
    case LightField::Y:
    case LightField::Z:
        return QStringLiteral("Move Light %1").arg(lightIndex);
    case LightField::Intensity:
        return QStringLiteral("Light %1 Intensity").arg(lightIndex);
    case LightField::Range:
        return QStringLiteral("Light %1 Range").arg(lightIndex);
    // The three channels share one label, which lets PickColor use Red's label for a change of the
    // whole colour.
    case LightField::Red:
    case LightField::Green:
    case LightField::Blue:
        return QStringLiteral("Light %1 Colour").arg(lightIndex);
    case LightField::ColorScale:
        return QStringLiteral("Light %1 Colour Scale").arg(lightIndex);
    }
    return {};
}

} // namespace editor
