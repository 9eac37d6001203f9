/*
 * Reads the level's lights in two passes and appends those worth exporting to the scene. The first
 * pass fetches the records and settles which index is the sun and which the anchor; the second
 * turns records into export lights in level order. The sun's direction needs the anchor's
 * position, and the anchor may come later in the level than the sun, so one pass would not do.
 */
#include "applib/export/ExportLights.h"

#include "host/HostRecords.h"

namespace {

float3 PositionOf(const HostLightRecord& record) {
    return {static_cast<float>(record.position[0]), static_cast<float>(record.position[1]),
            static_cast<float>(record.position[2])};
}

ExportLight FromRecord(int index, const HostLightRecord& record) {
    return {.index = index,
            .position = PositionOf(record),
            .color = {record.color[0], record.color[1], record.color[2]},
            .colorScale = record.colorScale,
            .intensity = record.intensity,
            .range = record.range,
            .flags = record.flags,
            .layer = record.layer};
}

} // namespace

void ReadExportLights(IHostLevel& level, ExportScene& scene) {
    const int count = level.GetLightCount();
    // A negative count gives empty vectors, and neither loop then runs.
    std::vector<HostLightRecord> records(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<bool> read(records.size(), false);
    int sun = -1;
    int anchor = -1;
    for (int i = 0; i < count; ++i) {
        HostLightRecord& record = records[static_cast<std::size_t>(i)];
        read[static_cast<std::size_t>(i)] = level.GetLight(i, &record, HostMask::kLightAll) >= 0;
        if (!read[static_cast<std::size_t>(i)]) {
            continue;
        }
        // One role per light, in the bake's order: sun before sky before anchor.
        if ((record.flags & kHostLight_Sun) != 0) {
            // A later sun replaces an earlier one. The earlier one still carries the sun flag, so
            // the second pass drops it through kNotPoint instead of exporting it as a point light.
            sun = i;
        } else if ((record.flags & kHostLight_Sky) == 0 &&
                   (record.flags & kHostLight_Anchor) != 0) {
            anchor = i;
        }
    }
    // The anchor flag is not in this mask: an anchor with a range above 0 is exported as a point
    // light as well as aiming the sun.
    constexpr std::uint32_t kNotPoint = kHostLight_Sun | kHostLight_Sky | kHostLight_Ambient;
    for (int i = 0; i < count; ++i) {
        const HostLightRecord& record = records[static_cast<std::size_t>(i)];
        if (!read[static_cast<std::size_t>(i)]) {
            continue;
        }
        if (i == sun) {
            const float3 from = anchor >= 0 ? PositionOf(records[static_cast<std::size_t>(anchor)])
                                            : float3{0.0f, 0.0f, 0.0f};
            const float3 toward = PositionOf(record) - from;
            // A zero vector has no direction to normalise. With the sun at (0, 0, 10) and the
            // anchor at (0, 0, 4), toward is (0, 0, 6) and the stored direction (0, 0, 1).
            if (length(toward) > 0.0f) {
                ExportLight light = FromRecord(i, record);
                light.kind = ExportLightKind::Sun;
                light.towardLight = normalize(toward);
                scene.lights.push_back(light);
            }
            continue;
        }
        if ((record.flags & kNotPoint) != 0) {
            continue;
        }
        if (record.range > 0.0) {
            scene.lights.push_back(FromRecord(i, record));
        } else {
            ++scene.skippedLights;
        }
    }
}
