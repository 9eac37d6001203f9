/*
 * Shows bake progress by watching compute dispatches. The constructor registers Update as the
 * observer, which is then called with a program name and the groups done out of the total.
 * Describe turns the name into a label and a rule for counting rays, and Update rewrites one
 * terminal line until the pass is complete.
 */
#include "tools/veltrane/Progress.h"

#include "platform/compute/Compute.h"
#include "platform/dialog/Automation.h"
#include "ui/VeltraneControls.h"

#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

struct PassInfo {
    const char* label;
    // Says where the number of rays per group comes from; None leaves the ray count out of the
    // line.
    enum { PerThreadGroup, Sky, Indirect, Lights, None } rays;
};

// Any program not named here is reported as vertex normals, so a new pass needs its own case to be
// labelled properly.
PassInfo Describe(std::string_view program) {
    if (program == "veltrane.sun") {
        return {"sun", PassInfo::PerThreadGroup};
    }
    if (program == "veltrane.point_light") {
        return {"point lights", PassInfo::Lights};
    }
    if (program == "veltrane.sky_emissive") {
        return {"sky and emissive", PassInfo::Sky};
    }
    if (program == "veltrane.indirect") {
        return {"indirect light", PassInfo::Indirect};
    }
    if (program == "veltrane.ambient") {
        return {"ambient lights", PassInfo::Lights};
    }
    return {"vertex normals", PassInfo::None};
}

// An empty or unreadable selection gives 0, which makes Update leave out the ray count.
std::uint64_t SelectedCount(dlg::Window& window, int combo) {
    const auto text = dlg::automation::GetText(window, combo);
    return text && !text->empty() ? std::stoull(*text) : 0;
}

} // namespace

ProgressPrinter::ProgressPrinter(dlg::Window& toolWindow, int lightCount) {
    if (!isatty(STDERR_FILENO)) {
        return;
    }
    active_ = true;
    // The counts are read once, so settings must be final before the printer is made; later
    // changes in the window do not reach it.
    skyRays_ = SelectedCount(toolWindow, IDC_SKY_EMISSIVE_RAYS);
    indirectRays_ = SelectedCount(toolWindow, IDC_INDIRECT_RAYS);
    lights_ = lightCount > 0 ? static_cast<std::uint64_t>(lightCount) : 0;
    vc::SetDispatchObserver(
        [this](std::string_view program, std::uint64_t done, std::uint64_t total) {
            Update(program, done, total);
            return true;
        });
}

// The observer holds `this` and must go before the object does. It is cleared only if this object
// installed it.
ProgressPrinter::~ProgressPrinter() {
    if (active_) {
        vc::SetDispatchObserver({});
    }
}

void ProgressPrinter::Update(std::string_view program, std::uint64_t done, std::uint64_t total) {
    const PassInfo pass = Describe(program);
    const auto now = std::chrono::steady_clock::now();
    // A call with nothing done marks the start of a pass and restarts the clock for its estimate.
    if (done == 0) {
        started_ = now;
    }
    std::uint64_t perGroup = 0;
    switch (pass.rays) {
    case PassInfo::PerThreadGroup:
        perGroup = 256;
        break;
    case PassInfo::Sky:
        perGroup = skyRays_;
        break;
    case PassInfo::Indirect:
        perGroup = indirectRays_;
        break;
    case PassInfo::Lights:
        perGroup = lights_;
        break;
    case PassInfo::None:
        break;
    }
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // An empty pass counts as complete, which avoids dividing by zero.
    const double share = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    std::fprintf(stderr, "\r%s: %3.0f%%", pass.label, share * 100.0);
    if (perGroup) {
        std::fprintf(stderr, ", %llu rays", static_cast<unsigned long long>(done * perGroup));
    }
    if (done > 0 && done < total) {
        // Assumes a steady pace: 10 seconds for a share of 0.25 leaves 10 * 0.75 / 0.25 = 30
        // seconds. The outer test keeps the share above zero.
        std::fprintf(stderr, ", about %.0f s left   ", seconds * (1.0 - share) / share);
    } else {
        // The blanks wipe out the longer time estimate left on the line by the previous call.
        std::fprintf(stderr, "                    ");
    }
    if (done == total) {
        std::fprintf(stderr, "\n");
    }
    std::fflush(stderr);
}
