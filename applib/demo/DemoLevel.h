#pragma once
// The demo level: a handful of rooms that use every kind of light and surface the baker
// handles, small enough to bake in seconds.
//
//   - hall (red-ish light) joined to the courtyard by an open door and to the gallery by a
//     translucent glass window;
//   - courtyard open to the sky (ceiling sky above, horizon sky to the north), lit by the sun
//     (with its anchor) and the sky light;
//   - corridor from the courtyard to a 32-sided rotunda (warm light that cleaves shadows);
//   - gallery (blue-ish light) with a drawn grate into an alcove whose walls glow; a cog's
//     surface symbol names the grate;
//   - annex, standing apart on a second layer: a green lamp and a multiplicative ambient light.
// Floors and walls are cut into tiles so that vertex light shows light pools and shadows; the
// rotunda's ceiling stays whole (32 corners).

#include "refhost/level/LevelModel.h"

#include <optional>
#include <string>

// Sector indices of the demo level, in the order they are built.
enum DemoSector : int {
    kDemoHall = 0,
    kDemoGallery,
    kDemoCourtyard,
    kDemoCorridor,
    kDemoRotunda,
    kDemoAlcove,
    kDemoAnnex,
    kDemoSectorCount,
};

inline constexpr const char* kDemoColormapName = "demo.cmp";
inline constexpr const char* kDemoCogScriptName = "door.cog";
inline constexpr const char* kDemoLevelFileName = "demo.level.json";
// Light stored in every corner before any bake, so that an unbaked level shows its shapes.
inline constexpr float kDemoUnbakedLight = 0.5f;

// The level, or nullopt (with `error` set when given) when a step of its construction fails.
std::optional<RefLevel> BuildDemoLevel(std::string* error = nullptr);
