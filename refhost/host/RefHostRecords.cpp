// Record exchange of the reference host: every read fills only the field groups in the mask,
// every write changes only them (HostMask in host/HostRecords.h lists the groups).
#include "refhost/host/RefHost.h"

#include <cstring>

namespace {
// Copies level, sector, surface and light fields to and from the caller's records, one field group
// at a time as the mask selects. The record reads check index and pointer first and return -1
// without writing anything, or 0 on success. The record writes return nothing and call NoteEdit
// before looking up their target, so a write that changes nothing still makes a new state. Texts
// pass through level_.strings: reads hand out what the table holds, and writes intern the caller's
// text.
bool Has(std::uint32_t mask, std::uint32_t group) {
    return (mask & group) != 0;
}
} // namespace

// Shared bounds check for the light calls here and in the editor's own light edits. The pointer
// leads into the light vector, so adding or removing a light can make it invalid; look the light
// up again afterwards.
RefLight* RefHost::FindLight(int light) {
    if (light < 0 || static_cast<std::size_t>(light) >= level_.lights.size()) {
        return nullptr;
    }
    return &level_.lights[static_cast<std::size_t>(light)];
}

int RefHost::GetLevelHeader(HostLevelHeader* header, std::uint32_t mask) {
    if (header == nullptr) {
        return -1;
    }
    if (Has(mask, HostMask::kHeaderMasterColormap)) {
        header->masterColormap = level_.strings.Get(level_.masterColormap);
    }
    // A valid record gives 0 even when the mask selects nothing, so the result does not tell
    // whether a field was filled.
    return 0;
}

int RefHost::GetSectorCount() {
    return static_cast<int>(level_.sectors.size());
}

int RefHost::GetLightCount() {
    return static_cast<int>(level_.lights.size());
}

int RefHost::GetCogCount() {
    return static_cast<int>(level_.cogs.size());
}

int RefHost::GetSector(int sector, HostSectorRecord* record, std::uint32_t mask) {
    Tick();
    const RefSector* source = FindSector(level_, sector);
    // The failure switch makes an existing sector answer exactly like an unknown one, before a
    // field is written.
    if (source == nullptr || record == nullptr || failures_.getSector.count(sector) != 0) {
        return -1;
    }
    if (Has(mask, HostMask::kSectorFlags)) {
        record->flags = source->flags;
    }
    if (Has(mask, HostMask::kSectorLight)) {
        record->light = source->light;
    }
    if (Has(mask, HostMask::kSectorColormap)) {
        record->colormap = level_.strings.Get(source->colormap);
    }
    if (Has(mask, HostMask::kSectorLayer)) {
        record->layer = source->layer;
    }
    return 0;
}

void RefHost::SetSector(int sector, const HostSectorRecord* record, std::uint32_t mask) {
    NoteEdit();
    // Clearing the light bit leaves zero only if no other group was asked for. Light alone counts
    // as a stored light edit; light together with layer leaves the layer bit, so a view must treat
    // it as a fuller change.
    if ((mask & ~HostMask::kSectorLight) == 0) {
        ++storedLightEdits_;
    }
    RefSector* target = FindSector(level_, sector);
    if (target == nullptr || record == nullptr) {
        return;
    }
    if (Has(mask, HostMask::kSectorFlags)) {
        target->flags = record->flags;
    }
    if (Has(mask, HostMask::kSectorLight)) {
        target->light = record->light;
    }
    if (Has(mask, HostMask::kSectorColormap)) {
        // The sector keeps the table's entry rather than the caller's pointer, so the table holds
        // the text the sector refers to.
        target->colormap = level_.strings.InternNullable(record->colormap);
    }
    if (Has(mask, HostMask::kSectorLayer)) {
        target->layer = record->layer;
    }
}

int RefHost::GetSurfaceCount(int sector) {
    const RefSector* source = FindSector(level_, sector);
    // -1 means there is no such sector, while 0 is a real sector without surfaces.
    return source == nullptr ? -1 : static_cast<int>(source->surfaces.size());
}

int RefHost::GetSurface(int sector, int surface, HostSurfaceRecord* record, std::uint32_t mask) {
    Tick();
    const RefSurface* source = FindSurface(level_, sector, surface);
    // The switch is keyed by sector and surface together, so a test can fail one surface while its
    // neighbours still read normally.
    if (source == nullptr || record == nullptr ||
        failures_.getSurface.count({sector, surface}) != 0) {
        return -1;
    }
    if (Has(mask, HostMask::kSurfaceAdjoin)) {
        // Sector and surface form one group because neither index identifies the other side
        // without the other.
        record->adjoinSector = source->adjoinSector;
        record->adjoinSurface = source->adjoinSurface;
    }
    if (Has(mask, HostMask::kSurfaceAdjoinFlags)) {
        record->adjoinFlags = source->adjoinFlags;
    }
    if (Has(mask, HostMask::kSurfaceFlags)) {
        record->surfaceFlags = source->surfaceFlags;
    }
    if (Has(mask, HostMask::kSurfaceFaceFlags)) {
        record->faceFlags = source->faceFlags;
    }
    if (Has(mask, HostMask::kSurfaceMaterial)) {
        record->material = level_.strings.Get(source->material);
    }
    if (Has(mask, HostMask::kSurfaceGeometryMode)) {
        record->geometryMode = source->geometryMode;
    }
    if (Has(mask, HostMask::kSurfaceLightingMode)) {
        record->lightingMode = source->lightingMode;
    }
    if (Has(mask, HostMask::kSurfaceExtraLight)) {
        record->extraLight = source->extraLight;
    }
    return 0;
}

void RefHost::SetSurface(int sector, int surface, const HostSurfaceRecord* record,
                         std::uint32_t mask) {
    // StoredLightEditCount is left alone whatever the mask, so even a write of the extra light
    // alone counts as more than a stored light edit.
    NoteEdit();
    RefSurface* target = FindSurface(level_, sector, surface);
    if (target == nullptr || record == nullptr) {
        return;
    }
    if (Has(mask, HostMask::kSurfaceAdjoin)) {
        // Written as given, like an editor's raw record write; a one-sided adjoin is refused
        // later by SplitSurface and by the level loader.
        target->adjoinSector = record->adjoinSector < 0 ? -1 : record->adjoinSector;
        // The record's sector decides both fields: a sector of -5 with surface 3 is stored as -1
        // and -1, so no surface index remains without its sector.
        target->adjoinSurface = record->adjoinSector < 0 ? -1 : record->adjoinSurface;
    }
    if (Has(mask, HostMask::kSurfaceAdjoinFlags)) {
        target->adjoinFlags = record->adjoinFlags;
    }
    if (Has(mask, HostMask::kSurfaceFlags)) {
        target->surfaceFlags = record->surfaceFlags;
    }
    if (Has(mask, HostMask::kSurfaceFaceFlags)) {
        target->faceFlags = record->faceFlags;
    }
    if (Has(mask, HostMask::kSurfaceMaterial)) {
        target->material = level_.strings.InternNullable(record->material);
    }
    if (Has(mask, HostMask::kSurfaceGeometryMode)) {
        target->geometryMode = record->geometryMode;
    }
    if (Has(mask, HostMask::kSurfaceLightingMode)) {
        target->lightingMode = record->lightingMode;
    }
    if (Has(mask, HostMask::kSurfaceExtraLight)) {
        target->extraLight = record->extraLight;
    }
}

int RefHost::GetSurfaceVertexCount(int sector, int surface) {
    Tick();
    const RefSurface* source = FindSurface(level_, sector, surface);
    return source == nullptr ? -1 : static_cast<int>(source->corners.size());
}

int RefHost::GetSurfaceVertex(int sector, int surface, int corner) {
    Tick();
    const RefSurface* source = FindSurface(level_, sector, surface);
    if (source == nullptr || corner < 0 ||
        static_cast<std::size_t>(corner) >= source->corners.size()) {
        return -1;
    }
    // The result is an index into the sector's vertex list, to be passed to GetVertexPosition.
    // With corners 4, 7, 9, corner 1 gives 7.
    return source->corners[static_cast<std::size_t>(corner)];
}

int RefHost::GetVertexLight(int sector, int surface, int corner, float light[4]) {
    Tick();
    const RefSurface* source = FindSurface(level_, sector, surface);
    if (source == nullptr || light == nullptr || corner < 0 ||
        static_cast<std::size_t>(corner) >= source->corners.size()) {
        return -1;
    }
    const auto index = static_cast<std::size_t>(corner);
    // The light list may be shorter than the corner list, since SetVertexLight sizes it only when
    // a light is written. A corner without an entry reads as a default CornerLight, and the read
    // does not extend the list.
    const CornerLight value = index < source->light.size() ? source->light[index] : CornerLight{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        light[i] = value[i];
    }
    return 0;
}

void RefHost::SetVertexLight(int sector, int surface, int corner, float intensity, float red,
                             float green, float blue) {
    Tick();
    NoteEdit();
    // Raised together with the edit count and before the checks, so both counters move by one even
    // when the corner does not exist.
    ++storedLightEdits_;
    RefSurface* target = FindSurface(level_, sector, surface);
    if (target == nullptr || corner < 0 ||
        static_cast<std::size_t>(corner) >= target->corners.size()) {
        return;
    }
    // Brings the light list to one entry per corner before indexing it. With four corners and one
    // stored entry, writing corner 2 keeps entry 0, sets entry 2 and leaves 1 and 3 at the
    // default.
    target->light.resize(target->corners.size(), CornerLight{});
    // The order is the one GetVertexLight returns: intensity first, then red, green and blue.
    target->light[static_cast<std::size_t>(corner)] = {intensity, red, green, blue};
}

int RefHost::AddLight() {
    NoteEdit();
    // The new light goes at the end with RefLight's defaults, so existing light indices and the
    // selection stay right. With three lights present the call returns 3, the index to give
    // SetLight for filling it in.
    level_.lights.emplace_back();
    return static_cast<int>(level_.lights.size()) - 1;
}

int RefHost::GetLight(int light, HostLightRecord* record, std::uint32_t mask) {
    Tick();
    const RefLight* source = FindLight(light);
    // A light listed in the failure switches still exists and is still counted by GetLightCount;
    // only reading its record fails.
    if (source == nullptr || record == nullptr || failures_.getLight.count(light) != 0) {
        return -1;
    }
    if (Has(mask, HostMask::kLightPosition)) {
        record->position[0] = source->position.x;
        record->position[1] = source->position.y;
        record->position[2] = source->position.z;
    }
    if (Has(mask, HostMask::kLightIntensity)) {
        record->intensity = source->intensity;
    }
    if (Has(mask, HostMask::kLightRange)) {
        record->range = source->range;
    }
    if (Has(mask, HostMask::kLightColor)) {
        for (std::size_t i = 0; i < 3; ++i) {
            record->color[i] = source->color[i];
        }
    }
    if (Has(mask, HostMask::kLightColorScale)) {
        record->colorScale = source->colorScale;
    }
    if (Has(mask, HostMask::kLightReserved)) {
        // The length comes from the record's array, so the light's reserved storage must be at
        // least that long; change both sizes together.
        std::memcpy(record->reserved, source->reserved.data(), sizeof record->reserved);
    }
    if (Has(mask, HostMask::kLightFlags)) {
        record->flags = source->flags;
    }
    if (Has(mask, HostMask::kLightLayer)) {
        record->layer = source->layer;
    }
    return 0;
}

// Groups left out of the mask keep their values, so after AddLight they stay at the defaults. The
// selection and edit mode are not touched.
void RefHost::SetLight(int light, const HostLightRecord* record, std::uint32_t mask) {
    NoteEdit();
    RefLight* target = FindLight(light);
    if (target == nullptr || record == nullptr) {
        return;
    }
    if (Has(mask, HostMask::kLightPosition)) {
        // The three coordinates belong to one group and are replaced together; a caller that wants
        // to move a light along one axis must read the position first.
        target->position = {record->position[0], record->position[1], record->position[2]};
    }
    if (Has(mask, HostMask::kLightIntensity)) {
        target->intensity = record->intensity;
    }
    if (Has(mask, HostMask::kLightRange)) {
        target->range = record->range;
    }
    if (Has(mask, HostMask::kLightColor)) {
        for (std::size_t i = 0; i < 3; ++i) {
            target->color[i] = record->color[i];
        }
    }
    if (Has(mask, HostMask::kLightColorScale)) {
        target->colorScale = record->colorScale;
    }
    if (Has(mask, HostMask::kLightReserved)) {
        // Copied byte for byte, as in GetLight, so a read followed by a write returns the same
        // contents.
        std::memcpy(target->reserved.data(), record->reserved, sizeof record->reserved);
    }
    if (Has(mask, HostMask::kLightFlags)) {
        target->flags = record->flags;
    }
    if (Has(mask, HostMask::kLightLayer)) {
        target->layer = record->layer;
    }
}
