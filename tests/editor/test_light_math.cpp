// The plain parts of editing lights: the drag's planes, the grid, the nudge axes, and how a
// field's text is read, checked and named in the undo list.
#include "apps/editor/LightDrag.h"
#include "apps/editor/LightFields.h"

#include <gtest/gtest.h>
#include <string>

using editor::LightField;

TEST(LightDrag, TheCursorRayMeetsTheLightsPlanes) {
    // Looking down at 45 degrees along +x from (0, 0, 10).
    const QVector3D down = QVector3D(1, 0, -1).normalized();
    const editor::Ray3 ray{{0, 0, 10}, down};
    const auto hit = editor::HitHorizontalPlane(ray, 2.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->x(), 8.0f, 1e-5f);
    EXPECT_EQ(hit->z(), 2.0f);
    // Level with the plane, or looking away from it: no point.
    EXPECT_FALSE(editor::HitHorizontalPlane({{0, 0, 10}, {1, 0, 0}}, 2.0f));
    EXPECT_FALSE(editor::HitHorizontalPlane(ray, 12.0f));

    // The upright plane through (6, 3, 0) facing the eye is x = 6: the ray is there at z = 4.
    const auto height = editor::HeightUnderCursor(ray, {6, 3, 0});
    ASSERT_TRUE(height);
    EXPECT_NEAR(*height, 4.0f, 1e-5f);
    EXPECT_FALSE(editor::HeightUnderCursor({{0, 0, 10}, {0, 0, -1}}, {6, 3, 0}));
    EXPECT_FALSE(editor::HeightUnderCursor(ray, {-6, 3, 0})); // behind the eye
}

TEST(LightDrag, GridAndNudgeAxes) {
    const struct {
        double value, grid, snapped;
    } snaps[] = {{1.12, 0.25, 1.0}, {1.13, 0.25, 1.25}, {-0.3, 0.5, -0.5}, {7.0, 2.0, 8.0}};
    for (const auto& c : snaps) {
        EXPECT_EQ(editor::SnapToGrid(c.value, c.grid), c.snapped) << c.value;
    }
    const struct {
        QVector3D direction, axis;
    } axes[] = {
        {{0.9f, 0.3f, -0.5f}, {1, 0, 0}},
        {{-0.2f, -0.7f, 0.1f}, {0, -1, 0}},
        {{-0.7f, 0.69f, 0.0f}, {-1, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}},
    };
    for (const auto& c : axes) {
        EXPECT_EQ(editor::NearestHorizontalAxis(c.direction), c.axis);
    }
}

TEST(LightFields, ATextIsTakenOnlyWhenTheLoaderWouldTakeIt) {
    const struct {
        const char* text;
        bool taken;
        double value;
        const char* reason;
    } cases[] = {
        {"2.5", true, 2.5, ""},
        {" -1e3 ", true, -1000.0, ""},
        {"3.4e38", true, 3.4e38, ""},
        {"1e39", false, 0, "the number is out of single-precision range"},
        {"-1e39", false, 0, "the number is out of single-precision range"},
        {"inf", false, 0, "the number is not finite"},
        {"nan", false, 0, "the number is not finite"},
        {"", false, 0, "expected a number"},
        {"1,5", false, 0, "expected a number"},
        {"ten", false, 0, "expected a number"},
        // Too long for a double, yet a number: out of range, however many digits it has.
        {"1e400", false, 0, "the number is out of single-precision range"},
        {"-1e999", false, 0, "the number is out of single-precision range"},
        {"+1e999", false, 0, "the number is out of single-precision range"},
        {"1e400x", false, 0, "expected a number"},
    };
    const std::string digits330 = "1" + std::string(329, '7');
    const editor::FieldInput longNumber = editor::ReadField(QString::fromStdString(digits330));
    EXPECT_FALSE(longNumber.value.has_value());
    EXPECT_EQ(longNumber.reason.toStdString(), "the number is out of single-precision range");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const editor::FieldInput input = editor::ReadField(QString::fromLatin1(c.text));
        EXPECT_EQ(input.value.has_value(), c.taken);
        if (c.taken) {
            EXPECT_EQ(*input.value, c.value);
        } else {
            EXPECT_EQ(input.reason.toStdString(), c.reason);
        }
    }
}

TEST(LightFields, FieldsReadWriteShowAndNameTheirChange) {
    RefLight light;
    for (const LightField field :
         {LightField::X, LightField::Y, LightField::Z, LightField::Intensity, LightField::Range,
          LightField::Red, LightField::Green, LightField::Blue, LightField::ColorScale}) {
        editor::SetFieldValue(light, field, 0.42);
        // Colours are single precision, as the level keeps them; their text is still "0.42",
        // which sets the same value again.
        EXPECT_EQ(editor::FieldText(light, field), QString("0.42"));
        RefLight again = light;
        editor::SetFieldValue(again, field,
                              editor::ReadField(editor::FieldText(light, field)).value.value());
        EXPECT_EQ(editor::FieldValue(again, field), editor::FieldValue(light, field));
    }
    EXPECT_EQ(light.color[1], 0.42f);
    EXPECT_EQ(light.position.z, 0.42);

    EXPECT_EQ(editor::FieldUndoLabel(LightField::Y, 3), QString("Move Light 3"));
    EXPECT_EQ(editor::FieldUndoLabel(LightField::Intensity, 3), QString("Light 3 Intensity"));
    EXPECT_EQ(editor::FieldUndoLabel(LightField::Blue, 0), QString("Light 0 Colour"));
    EXPECT_EQ(editor::FieldUndoLabel(LightField::ColorScale, 12), QString("Light 12 Colour Scale"));

    const struct {
        std::uint32_t flags;
        const char* kind;
    } kinds[] = {{0x0, "point"},      {0x41, "point"},   {0x10, "spot"},
                 {0x2, "sun"},        {0x6, "sun"},      {0x4, "sky"},
                 {0x8, "sun anchor"}, {0x20, "ambient"}, {0x30, "ambient"}};
    for (const auto& c : kinds) {
        EXPECT_EQ(editor::LightKindName(c.flags).toStdString(), c.kind) << c.flags;
    }
}
