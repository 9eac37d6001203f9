// The sector walk against a general-purpose BVH tracer on generated levels, whole lighting passes
// as rays per second, and whole-bake time against vertex count. The last two lines are the worst
// single-thread ratios over the levels measured of walk to BVH rays per second: against its
// one-ray query, and against the fastest of its bulk modes on each level.
//
// Usage: veltrane-bench [--full] [--blocks N] [--level NAME] [--no-bake] [--default-bake-only]
//                       [--anywhere] [--relight]
//   --full        every vertex of every level, and bakes up to about 100,000 vertices
//   --blocks N    sampled blocks of 256 vertices per level (default 8)
//   --level NAME  only that level of the ray and pass tables (rooms-300 … small-10000)
//   --no-bake     skip the whole-bake tables (and the default bake with either walk)
//   --default-bake-only  only the default bake with either walk
//   --anywhere    only the default bake of rooms-300 where it is generated and moved by
//                 (1000, 700, 300), and the largest change of a corner's light
//   --relight     only the default bake of rooms-3600 walking each pass against walking once,
//                 its peak memory, and relights after moving a point light and the sun
//   --sectors N   with --relight: the rooms level of about N sectors instead

#include "Anywhere.h"
#include "BakeScaling.h"
#include "EmbreeScene.h"
#include "PassRates.h"
#include "RayCompare.h"
#include "Relight.h"
#include "SceneArrays.h"
#include "SettleWorkers.h"
#include "applib/levelgen/LevelGen.h"
#include "kernels/Lanes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kRaysPerVertex = 1024;

double Mrays(std::uint64_t rays, double seconds) {
    return seconds > 0.0 ? double(rays) / seconds * 1e-6 : 0.0;
}

struct Options {
    bool full = false;
    int blocks = 8;
    std::string level; // empty: every level
    bool bake = true;
    bool defaultBakeOnly = false;
    bool anywhere = false;
    bool relight = false;
    int sectors = 3600;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) {
            o.full = true;
        } else if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) {
            o.blocks = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            o.level = argv[++i];
        } else if (std::strcmp(argv[i], "--no-bake") == 0) {
            o.bake = false;
        } else if (std::strcmp(argv[i], "--default-bake-only") == 0) {
            o.defaultBakeOnly = true;
        } else if (std::strcmp(argv[i], "--anywhere") == 0) {
            o.anywhere = true;
        } else if (std::strcmp(argv[i], "--relight") == 0) {
            o.relight = true;
        } else if (std::strcmp(argv[i], "--sectors") == 0 && i + 1 < argc) {
            o.sectors = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: veltrane-bench [--full] [--blocks N] [--level NAME] "
                                 "[--no-bake] [--default-bake-only] [--anywhere] [--relight] "
                                 "[--sectors N]\n");
            std::exit(2);
        }
    }
    return o;
}

// The fastest of three bakes of the same generated level, each on a fresh copy.
BakeTiming BestBake(int sectors) {
    BakeTiming best = TimeWholeBake(sectors, 0);
    for (int run = 1; run < 3; ++run) {
        const BakeTiming again = TimeWholeBake(sectors, 0);
        if (again.seconds < best.seconds) {
            best = again;
        }
    }
    return best;
}

struct SpeedUp {
    BakeTiming one; // one worker
    BakeTiming all; // all cores
};

// The fastest of three bakes on one worker and of three on all cores, the two taking turns, so
// that a spell of load on a shared machine falls on both rather than deciding the speed-up.
SpeedUp BestSpeedUp(int sectors) {
    SpeedUp best{};
    for (int run = 0; run < 3; ++run) {
        SettleWorkers();
        const BakeTiming one = TimeWholeBake(sectors, 1);
        const BakeTiming all = TimeWholeBake(sectors, 0);
        if (run == 0 || one.seconds < best.one.seconds) {
            best.one = one;
        }
        if (run == 0 || all.seconds < best.all.seconds) {
            best.all = all;
        }
    }
    return best;
}

// The ray table's rooms level of 3,600 sectors.
constexpr int kDefaultBakeSectors = 3600;

struct DefaultBakes {
    BakeTiming together; // a vertex's rays walked together
    BakeTiming alone;    // each ray walked alone
};

// The faster of two default bakes with each walk, the two taking turns.
DefaultBakes BestDefaultBakes(int sectors) {
    DefaultBakes best{};
    for (int run = 0; run < 2; ++run) {
        const BakeTiming together = TimeDefaultBake(sectors, false);
        const BakeTiming alone = TimeDefaultBake(sectors, true);
        if (run == 0 || together.seconds < best.together.seconds) {
            best.together = together;
        }
        if (run == 0 || alone.seconds < best.alone.seconds) {
            best.alone = alone;
        }
    }
    return best;
}

void ReportDefaultBakes() {
    const DefaultBakes bakes = BestDefaultBakes(kDefaultBakeSectors);
    std::printf("\nWhole bake, default settings (1024 sky and emissive rays, 1024 indirect rays, 3 "
                "bounces), rooms-%d, %d vertices, all cores, faster of two each, taking turns\n",
                kDefaultBakeSectors, bakes.together.vertices);
    std::printf("rays walked together %.3f s, each ray alone %.3f s: %.2f times faster\n",
                bakes.together.seconds, bakes.alone.seconds,
                bakes.alone.seconds / bakes.together.seconds);
    std::fflush(stdout);
}

// The build of the walk that the kernels picked, as they pick it.
const char* WalkBuild() {
    return lanes::UseAvx2Build() ? "walk built for AVX2" : "walk built for the baseline";
}

// The ray table's heading: what each column means, then the column names.
void PrintRayTableHeading(unsigned cores) {
    std::printf("\nSky and emissive ray set, Mrays/s (walk = TraceRays, a vertex's rays together; "
                "ray = TraceRay, each ray alone; bvh = rtcIntersect1, occ = rtcOccluded1; 1t = "
                "one thread, all = %u threads)\n",
                cores);
    std::printf(
        "bulk modes, one thread, each vertex's rays: p8 = rtcIntersect8, p16 = "
        "rtcIntersect16 packets, s1M = one rtcIntersect1M stream; c = coherent, i = "
        "incoherent flag; best = the fastest of them; b/best = walk over best; bulk%% = the "
        "lowest share of rays a bulk mode answers as rtcIntersect1 does (hit/miss, "
        "distance within 1e-3); same%% = rays the two walks give the same bits\n");
    std::printf("agree = same hit/miss; graze = rays decided within 1e-3 of their start, at "
                "their own corner (either tracer stops there, or the walk finds no exit there); "
                "gdiff = graze rays on which the tracers differ (hit/miss or distance); unexpl = "
                "of those, rays not explained by the tolerances (the stopping surface crossed "
                "farther than 1e-3 from its polygon's edge, and neither a segment lying in a "
                "plane nor a start outside two planes); "
                "edge = other disagreements whose outcome flips when the segment's end moves by "
                "0.01 (grazing an edge or lying in a plane); clear = hit/miss agreement on the "
                "remaining rays; cdist = of those hit by both, distances within 1e-3; maxdist = "
                "largest distance difference on them\n");
    std::printf("%-6s %6s %8s %9s | %7s %7s %7s %7s %6s |", "level", "sect", "verts", "rays",
                "walk1t", "ray1t", "bvh1t", "occ1t", "ratio");
    for (int mode = 0; mode < kBulkModes; ++mode) {
        std::printf(" %5s", BulkModeName(BulkMode(mode)));
    }
    std::printf(" %5s %6s %7s %7s |", "best", "b/best", "bulk%", "same%");
    std::printf(" %7s %7s | %7s %6s | %8s %7s %7s %6s %7s %9s %8s "
                "%8s\n",
                "walkAll", "bvhAll", "pass1t", "p/bvh", "agree%", "graze%", "gdiff%", "unexpl",
                "edge%", "clear%", "cdist%", "maxdist");
}

// The worst single-thread ratios of the walk to the tracer's one-ray query and to its fastest
// mode, over the levels measured.
struct WorstRatios {
    double ratio = 1e30;
    double bestRatio = 1e30;
};

// One level's row of the ray table; its whole-pass rates for the pass table.
std::vector<PassRate> MeasureLevel(LevelProfile profile, int size, const Options& options,
                                   WorstRatios& worst) {
    LevelBuilder builder = GenerateLevel(ProfileParams(profile, size, 1));
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, kRaysPerVertex);
    const EmbreeScene embree(scene);
    const std::vector<std::int32_t> sample =
        SampleVertices(scene, options.full ? 0 : options.blocks);
    const RayCompareResult c = CompareRays(scene, embree, sample);
    const std::vector<PassRate> passes = MeasurePasses(scene, sample);
    const PassRate& sky = passes[2];

    const double walk1 = Mrays(c.rays, c.walk1);
    const double bvh1 = Mrays(c.rays, c.intersect1);
    const double ratio = walk1 / bvh1;
    worst.ratio = std::min(worst.ratio, ratio);
    double best = 0.0;
    std::uint64_t bulkAgree = c.rays;
    for (int mode = 0; mode < kBulkModes; ++mode) {
        best = std::max(best, Mrays(c.rays, c.bulk1[mode]));
        bulkAgree = std::min(bulkAgree, c.bulkAgree[mode]);
    }
    worst.bestRatio = std::min(worst.bestRatio, walk1 / best);
    const std::uint64_t clear = c.rays - c.grazing - c.edgeGrazing;
    std::printf("%-6s %6zu %8zu %9llu | %7.2f %7.2f %7.2f %7.2f %6.2f |",
                std::string(ProfileName(profile)).c_str(), scene.sectors.size(),
                scene.vertices.size(), static_cast<unsigned long long>(c.rays), walk1,
                Mrays(c.rays, c.single1), bvh1, Mrays(c.rays, c.occluded1), ratio);
    for (int mode = 0; mode < kBulkModes; ++mode) {
        std::printf(" %5.2f", Mrays(c.rays, c.bulk1[mode]));
    }
    std::printf(" %5.2f %6.2f %7.3f %7.3f |", best, walk1 / best,
                100.0 * double(bulkAgree) / double(c.rays),
                100.0 * double(c.walkSame) / double(c.rays));
    std::printf(
        " %7.2f %7.2f | %7.2f "
        "%6.2f | %8.3f %7.3f %7.3f %6llu %7.3f %9.4f %8.4f %8.1e\n",
        Mrays(c.rays, c.walkAll), Mrays(c.rays, c.intersectAll), Mrays(sky.rays, sky.seconds1),
        Mrays(sky.rays, sky.seconds1) / bvh1, 100.0 * double(c.hitMissAgree) / double(c.rays),
        100.0 * double(c.grazing) / double(c.rays), 100.0 * double(c.startDiffer) / double(c.rays),
        static_cast<unsigned long long>(c.startUnexplained),
        100.0 * double(c.edgeGrazing) / double(c.rays),
        clear ? 100.0 * double(c.clearAgree) / double(clear) : 100.0,
        c.clearBothHit ? 100.0 * double(c.clearDistanceAgree) / double(c.clearBothHit) : 100.0,
        c.maxDistanceError);
    std::fflush(stdout);
    return passes;
}

void PrintPassTable(const std::vector<std::pair<std::string, std::vector<PassRate>>>& passTable) {
    std::printf("\nWhole passes on the sampled vertices, Mrays/s (ambient: Mvertices/s)\n");
    std::printf("%-12s", "level");
    for (const PassRate& p : passTable.front().second) {
        std::printf(" | %-18s", p.name.c_str());
    }
    std::printf("\n%-12s", "");
    for (std::size_t i = 0; i < passTable.front().second.size(); ++i) {
        std::printf(" | %8s %9s", "1t", "all");
    }
    std::printf("\n");
    for (const auto& [name, passes] : passTable) {
        std::printf("%-12s", name.c_str());
        for (const PassRate& p : passes) {
            std::printf(" | %8.2f %9.2f", Mrays(p.rays, p.seconds1), Mrays(p.rays, p.secondsAll));
        }
        std::printf("\n");
    }
}

// Whole-bake time against vertex count, the one-to-all-cores speed-up and the default bakes.
void ReportWholeBakes(const Options& options) {
    std::printf("\nWhole bake (rooms profile; 256 sky and 256 indirect rays, one bounce; all "
                "cores; fastest of three)\n");
    std::printf("%8s %9s %9s %12s %10s\n", "sectors", "vertices", "seconds", "us/vertex",
                "vs mean");
    // About 1,000 to 60,000 vertices (100,000 with --full).
    std::vector<int> bakeSizes = {12, 36, 120, 360, 720};
    if (options.full) {
        bakeSizes.push_back(1200);
    }
    std::vector<BakeTiming> bakes;
    for (int s : bakeSizes) {
        bakes.push_back(BestBake(s));
    }
    double meanPerVertex = 0.0;
    for (const BakeTiming& b : bakes) {
        meanPerVertex += b.seconds / b.vertices / double(bakes.size());
    }
    for (const BakeTiming& b : bakes) {
        const double perVertex = b.seconds / b.vertices;
        std::printf("%8d %9d %9.3f %12.2f %+9.1f%%\n", b.sectors, b.vertices, b.seconds,
                    perVertex * 1e6, 100.0 * (perVertex / meanPerVertex - 1.0));
    }
    constexpr int kSpeedUpSectors = 240;
    const SpeedUp speedUp = BestSpeedUp(kSpeedUpSectors);
    std::printf("one worker %.3f s, all cores %.3f s: speed-up %.2f on %d vertices\n",
                speedUp.one.seconds, speedUp.all.seconds, speedUp.one.seconds / speedUp.all.seconds,
                speedUp.one.vertices);

    ReportDefaultBakes();
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("veltrane-bench: %u cores, %d rays per vertex, %s, %s\n", cores, kRaysPerVertex,
                options.full ? "every vertex" : "sampled vertex blocks", WalkBuild());
    if (options.defaultBakeOnly) {
        ReportDefaultBakes();
        return 0;
    }
    if (options.relight) {
        ReportRelight(options.sectors);
        return 0;
    }
    if (options.anywhere) {
        const Vec3d by{1000, 700, 300};
        std::printf("largest change of a corner's light when the level moves by (%g, %g, %g): "
                    "%.3f%%\n",
                    by.x, by.y, by.z, 100.0 * LargestChangeWhenMoved(by));
        return 0;
    }

    WorstRatios worst;
    const int sizes[] = {300, 3600, 10000};
    PrintRayTableHeading(cores);
    std::vector<std::pair<std::string, std::vector<PassRate>>> passTable;
    for (LevelProfile profile : {LevelProfile::Rooms, LevelProfile::Open, LevelProfile::Small}) {
        for (int size : sizes) {
            const std::string name = std::string(ProfileName(profile)) + "-" + std::to_string(size);
            if (!options.level.empty() && name != options.level) {
                continue;
            }
            passTable.emplace_back(name, MeasureLevel(profile, size, options, worst));
        }
    }

    if (passTable.empty()) {
        std::fprintf(stderr, "veltrane-bench: no level named %s\n", options.level.c_str());
        return 2;
    }
    PrintPassTable(passTable);
    if (options.bake) {
        ReportWholeBakes(options);
    }

    std::printf("walk/embree ratio (1 thread, worst profile): %.2f\n", worst.ratio);
    std::printf("walk/best-embree ratio (1 thread, worst profile): %.2f\n", worst.bestRatio);
    return 0;
}
