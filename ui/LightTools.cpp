/*
 * Finds a light by its flag bits or adds a new one, then hands its index to the host as the
 * selection. Both paths leave the index in the same variable, so one selection step at the end
 * serves a found light and a new one.
 */
#include "ui/LightTools.h"

HostLightRecord MakeSpecialLightRecord(unsigned kindFlag) {
    HostLightRecord record{};
    record.intensity = 1.0;
    record.range = 0.0;
    record.color[0] = 1.0f;
    record.color[1] = 1.0f;
    record.color[2] = 1.0f;
    record.colorScale = 1.0f;
    record.flags = kindFlag;
    record.layer = 0;
    return record;
}

namespace {

// The first light carrying every bit of kindFlag, or -1.
int FindLightOfKind(IHostLevel& level, unsigned kindFlag) {
    const int nLights = level.GetLightCount();
    for (int i = 0; i < nLights; ++i) {
        HostLightRecord record{};
        if (level.GetLight(i, &record, HostMask::kLightFlags) < 0) {
            continue;
        }
        // Every bit has to be present, not just one: for kindFlag 0x6, flags 0x2 fail and flags
        // 0x7 pass.
        if ((record.flags & kindFlag) == kindFlag) {
            return i;
        }
    }
    return -1;
}

} // namespace

void SelectOrCreateLight(IHostEditor& host, unsigned kindFlag) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    int nLight = FindLightOfKind(*level, kindFlag);
    if (nLight < 0) {
        nLight = level->AddLight();
        if (nLight < 0) {
            return; // nothing was made, so there is nothing to write or select
        }
        const HostLightRecord record = MakeSpecialLightRecord(kindFlag);
        level->SetLight(nLight, &record, HostMask::kLightAll);
    }
    host.SetEditMode(kHostEditMode_Lights);
    host.SelectItem(nLight);
}
