#pragma once
// The level's lights as the export carries them: the lights the bake treats as point lights,
// and the sun as a direction, found the way the bake finds them.

#include "applib/export/ExportScene.h"
#include "host/HostEditor.h"

// Appends to scene.lights, in level order: every light that is neither sun, sky nor ambient and
// has a range above 0 as a point light (others are counted in skippedLights), and the sun (the
// last light flagged as one) pointing from its anchor, or from the origin without one, unless
// the two coincide.
void ReadExportLights(IHostLevel& level, ExportScene& scene);
