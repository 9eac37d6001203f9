/*
 * Times whole bakes of a generated level under two walk settings, measures the memory peak of one
 * bake, then times bakes that follow a light edit. Each full bake gets its own level and baker,
 * while the relight timings share one session that must be baked first. Failures are thrown as
 * runtime errors, so nothing is printed unless every measurement succeeded.
 */
#include "Relight.h"

#include "applib/levelgen/LevelGen.h"
#include "bake/VeltraneBaker.h"
#include "host/HostRecords.h"
#include "refhost/host/RefHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The baker is built on a raw pointer to the host, so it is declared second and destroyed first.
// Holding the host on the heap keeps its address the same when a session is moved.
struct Session {
    std::unique_ptr<RefHost> host;
    std::unique_ptr<CVeltraneBaker> baker;
};

Session Open(int sectors) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Rooms, sectors, 1));
    Session s;
    s.host = std::make_unique<RefHost>(builder.Take());
    s.baker = std::make_unique<CVeltraneBaker>(s.host.get());
    if (!s.baker->InitDevice()) {
        throw std::runtime_error("no compute device");
    }
    return s;
}

// Only the bake is inside the clock; generating the level and opening the device happen in Open,
// before it.
double TimeBake(CVeltraneBaker& baker) {
    const auto start = std::chrono::steady_clock::now();
    if (!baker.Bake(0, BakeSettings{})) {
        throw std::runtime_error("bake failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh level and baker for each bake, so that no bake relights.
double BestFullBake(int sectors, bool walkEachPass) {
    double best = 0;
    for (int run = 0; run < 2; ++run) {
        Session s = Open(sectors);
        s.baker->SetWalkEachPass(walkEachPass);
        const double seconds = TimeBake(*s.baker);
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The largest resident size, in MB, of a child process that opens the level and bakes it once.
long BakePeakMegabytes(int sectors) {
    // Unflushed text would be copied into the child and could be printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child must leave through _exit even on an exception; otherwise it would unwind into the
    // caller's code as a second copy of the benchmark.
    if (child == 0) {
        try {
            Session s = Open(sectors);
            TimeBake(*s.baker);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the measured bake failed");
    }
    return usage.ru_maxrss / 1024; // kilobytes on this system
}

int FindLight(RefHost& host, bool sun) {
    const int count = host.GetLevel()->GetLightCount();
    for (int i = 0; i < count; ++i) {
        HostLightRecord record{};
        host.GetLevel()->GetLight(i, &record, HostMask::kLightAll);
        const bool isSun = (record.flags & kHostLight_Sun) != 0;
        const bool isPoint = (record.flags & (kHostLight_Sun | kHostLight_Sky | kHostLight_Anchor |
                                              kHostLight_Ambient)) == 0;
        // Point lights are taken from the second half of the list: with 10 lights the search
        // accepts index 5 or later. The sun may be at any index.
        if (sun ? isSun : (isPoint && i >= count / 2)) {
            return i;
        }
    }
    throw std::runtime_error(sun ? "the level has no sun" : "the level has no point light");
}

// Moves light `index` by `by` along x and relights: the best of two such edits (there and back).
double BestRelight(Session& s, int index, double by) {
    double best = 0;
    for (int run = 0; run < 2; ++run) {
        HostLightRecord record{};
        s.host->GetLevel()->GetLight(index, &record, HostMask::kLightPosition);
        // Run 0 adds the step and run 1 takes it away, so x = 2 with a step of 0.25 goes to 2.25
        // and back to 2.
        record.position[0] += run == 0 ? by : -by;
        s.host->GetLevel()->SetLight(index, &record, HostMask::kLightPosition);
        const double seconds = TimeBake(*s.baker);
        if (!s.baker->LastBakeRelit()) {
            throw std::runtime_error("the bake after a light edit did not relight");
        }
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

} // namespace

void ReportRelight(int sectors) {
    const double eachPass = BestFullBake(sectors, true);
    const double once = BestFullBake(sectors, false);
    // Measured before the session below exists, as a forked child would otherwise start with that
    // level and baker already in its memory.
    const long peak = BakePeakMegabytes(sectors);
    Session s = Open(sectors);
    TimeBake(*s.baker);
    const double point = BestRelight(s, FindLight(*s.host, false), 0.25);
    const double sun = BestRelight(s, FindLight(*s.host, true), 5.0);
    std::printf("bake walking each pass / bake walking once (rooms-%d): %.2f\n", sectors,
                eachPass / once);
    std::printf("peak memory of the bake (rooms-%d): %ld MB\n", sectors, peak);
    std::printf("relight after moving one point light (rooms-%d): %.2f s, the bake %.2f s\n",
                sectors, point, once);
    std::printf("relight after changing the sun (rooms-%d): %.2f s\n", sectors, sun);
}
