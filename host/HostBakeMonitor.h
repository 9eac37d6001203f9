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

// One report of a pass. `key` is short and stable, for programs ("normals", "sun", "lights",
// "sky", "bounce1" to "bounce5", "ambient", "cleave"); `name` is what people read ("sun", "point
// lights", "indirect light, bounce 2 of 3"); `unit` says what done and total count ("rays",
// "vertices", "lights").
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
    // a bake then writes nothing and the level stays as it was.
    virtual bool OnPassProgress(const HostPassProgress& progress) = 0;

    // The light so far of every vertex the bake will write, after the pass `key` ended: combined
    // and post-processed as the bake's write-back will store it. It is for showing only; the
    // level changes when the bake ends. False asks the command to stop.
    virtual bool OnProvisionalLight(const char* key, const HostVertexLight* lights,
                                    std::int32_t count) = 0;

protected:
    ~IHostBakeMonitor() = default;
};
