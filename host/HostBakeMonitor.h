#pragma once
// What a host may offer beside IHostEditor to follow the plug-in's long commands: it hears each
// pass of a bake (and the cleave's progress) with the work done and the total, and the light of a
// bake so far whenever a pass ends, and answers whether the command may go on. A host that offers
// none gets the same commands without reports.
//
// The calls come from the thread that runs the command or, while a pass runs, from one of the
// compute workers, never two at a time; they must return quickly. Pointers are valid only during
// the call.

#include <cstdint>
#include <string>

// The keys of the passes, spelled only here: the plug-in reports under them and hosts compare
// with them. A bake runs them in this order, each when its settings ask for it; the cleave of a
// bake that cleaves runs before them all.
namespace HostPassKey {
inline constexpr char kCleave[] = "cleave"; // sectors done of the sectors the cleave starts from
inline constexpr char kNormals[] = "normals";
inline constexpr char kSun[] = "sun";
inline constexpr char kLights[] = "lights"; // the point lights
inline constexpr char kSky[] = "sky";       // sky and emissive surfaces
// The indirect passes follow the sky: "bounce1" to "bounce<n>" for a bake of n bounces (the tool
// window allows up to kMostBounces).
inline constexpr int kMostBounces = 5;
inline std::string Bounce(int bounce) {
    return "bounce" + std::to_string(bounce);
}
inline constexpr char kAmbient[] = "ambient";
} // namespace HostPassKey

// One report of a pass. `key` is short and stable, for programs (HostPassKey); `name` is what
// people read ("sun", "point lights", "indirect light, bounce 2 of 3", "cleaving shadows");
// `unit` says what done and total count ("rays", "vertices", "sectors").
struct HostPassProgress {
    const char* key;
    const char* name;
    const char* unit;
    std::uint64_t done;
    std::uint64_t total;
};

// The light of one surface vertex, as the bake would write it with SetVertexLight.
struct HostVertexLight {
    std::int32_t sector;
    std::int32_t surface;
    std::int32_t corner;
    float intensity;
    float red;
    float green;
    float blue;
};

class IHostBakeMonitor {
public:
    // A pass began (done = 0), went on, or ended (done = total). False asks the command to stop:
    // a bake then writes nothing and the level stays as it was. A cleave stops before its next
    // sector; what it cut by then lies in the undo step its command opened, which the host that
    // asked for the stop takes back, so that the level is as it was there too. A cleave that a
    // bake runs first ends the bake as well.
    virtual bool OnPassProgress(const HostPassProgress& progress) = 0;

    // The light so far of every vertex the bake will write, after the pass `key` ended: combined
    // and post-processed as the bake's write-back will store it. It is for showing only; the
    // level changes when the bake ends. False asks the command to stop.
    virtual bool OnProvisionalLight(const char* key, const HostVertexLight* lights,
                                    std::int32_t count) = 0;

protected:
    ~IHostBakeMonitor() = default;
};
