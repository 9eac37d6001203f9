#pragma once
// The fields of a light that the Properties panel edits, as plain functions: their names, how
// a field's text is read and checked (against the level loader's own limits, with its words),
// and the undo label of a change. No widget.

#include "host/HostRecords.h"
#include "refhost/level/LevelModel.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace editor {

enum class LightField { X, Y, Z, Intensity, Range, Red, Green, Blue, ColorScale };

struct LightFlagInfo {
    std::uint32_t bit;
    const char* label;
};

// The light flags the level format names, in bit order, with their labels.
inline constexpr LightFlagInfo kLightFlags[] = {
    {kHostLight_NotBlocked, "Casts no shadows"},
    {kHostLight_Sun, "Sun"},
    {kHostLight_Sky, "Sky"},
    {kHostLight_Anchor, "Sun anchor"},
    {kHostLight_SpotLight, "Spot"},
    {kHostLight_Ambient, "Ambient"},
    {kHostLight_Cleave, "Cleaves shadows"},
};

// "point", "spot", "sun", "sky", "sun anchor" or "ambient": a light with several kind flags is
// named by the first of sun, sky, sun anchor, ambient, spot.
QString LightKindName(std::uint32_t flags);

// The light's colour for a swatch: scaled down into range when a channel exceeds 1.
QColor SwatchColor(const RefLight& light);

double FieldValue(const RefLight& light, LightField field);
// Colour fields are kept in single precision, as the level does.
void SetFieldValue(RefLight& light, LightField field, double value);
// The shortest text that reads back as the field's value.
QString FieldText(const RefLight& light, LightField field);

struct FieldInput {
    std::optional<double> value; // set when the text is a value the loader would take
    QString reason;              // why not, otherwise
};
FieldInput ReadField(const QString& text);

// What an edit of the field is called in the undo list: "Move Light 3", "Light 3 Intensity".
QString FieldUndoLabel(LightField field, int lightIndex);

} // namespace editor
