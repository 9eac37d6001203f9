#pragma once
// Builds levels in code: box and prism sectors, openings between them (doorways, open walls),
// sky surfaces, materials and colormaps, lights, layers, cogs and the selection. Every step is
// local to the sectors it names, so generated levels of many thousands of sectors build in
// linear time.
//
// Coordinates: z is up. Surfaces are made counter-clockwise seen from inside their sector,
// whatever order the caller gives. Openings keep the level watertight: the wall around a
// doorway is cut into solid pieces, and the cut points are inserted into every surface that
// shares a cut edge (also through adjoins), so neighbouring surfaces meet edge to edge.

#include "refhost/level/LevelModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Attributes given to surfaces as they are created.
struct SurfaceStyle {
    std::string material; // empty: no material
    std::uint32_t surfaceFlags = 0;
    std::uint32_t faceFlags = 0;
    std::int32_t geometryMode = 4;
    std::int32_t lightingMode = 3;
    double extraLight = 0.0;
};

// Attributes of the two portal surfaces of an opening. By default a portal is an open hole:
// not drawn and without material.
struct OpeningStyle {
    std::uint32_t adjoinFlags = 0;
    std::int32_t geometryMode = 0;
    std::string material;
};

// Surface order of AddBox.
enum class BoxFace : int { Floor = 0, Ceiling = 1, XMin = 2, XMax = 3, YMin = 4, YMax = 5 };

struct Opening {
    int sectorA = -1;
    int surfaceA = -1; // the portal surface in sector A
    int sectorB = -1;
    int surfaceB = -1; // its mirror in sector B
    bool Ok() const { return surfaceA >= 0 && surfaceB >= 0; }
};

struct LightDesc {
    Vec3d position;
    std::array<float, 3> color = {1.0f, 1.0f, 1.0f};
    double intensity = 1.0;
    double range = 0.0;
    float colorScale = 1.0f;
    std::uint32_t flags = 0;
    std::int32_t layer = 0;
};

struct CogSymbolDesc {
    std::string name;
    std::string typeWord; // int, float, surface, sector, ...
    std::optional<std::string> value;
};

class LevelBuilder {
public:
    LevelBuilder() = default;

    RefLevel& Level() { return level_; }
    // Moves the level out; the builder is left with an empty level.
    RefLevel Take();

    void SetStyle(const SurfaceStyle& style) { style_ = style; }
    const SurfaceStyle& Style() const { return style_; }

    // --- Sectors --------------------------------------------------------------------------
    // An axis-aligned box; its six surfaces come in BoxFace order.
    int AddBox(const Vec3d& lo, const Vec3d& hi);
    // A vertical prism over a convex footprint (x, y pairs, either winding): surface 0 is the
    // floor, 1 the ceiling, 2 + i the wall over footprint edge i -> i + 1.
    int AddPrism(const std::vector<std::array<double, 2>>& footprint, double zFloor,
                 double zCeiling);
    // A prism over a regular polygon with `corners` corners around (centerX, centerY).
    int AddRegularPrism(double centerX, double centerY, double radius, int corners, double zFloor,
                        double zCeiling);
    // A convex polyhedron from its vertices and faces (vertex indices, either winding).
    int AddConvexSector(const std::vector<Vec3d>& vertices,
                        const std::vector<std::vector<int>>& faces);

    // --- Openings -------------------------------------------------------------------------
    // Joins two sectors through the convex polygon, which must lie inside a solid surface of
    // each on their common plane. Returns the two portal surfaces (not Ok() on failure, with
    // the level possibly cut but still watertight).
    Opening AddOpening(int sectorA, int sectorB, const std::vector<Vec3d>& polygon,
                       const OpeningStyle& style = {});
    // Joins two sectors through the whole overlap of their touching solid surfaces.
    Opening AddOpenWall(int sectorA, int sectorB, const OpeningStyle& style = {});
    // Joins two sectors with touching axis-aligned faces through the rectangle [u0, u1] x
    // [v0, v1] on their common plane; u and v are the two axes other than the plane's normal
    // axis, in x, y, z order (x-facing plane: u = y, v = z).
    Opening AddDoorway(int sectorA, int sectorB, double u0, double v0, double u1, double v1,
                       const OpeningStyle& style = {});

    // Cuts a solid surface so that one piece is exactly the convex polygon (which must lie on
    // the surface, either winding), e.g. a skylight in a ceiling; returns that piece, or -1.
    int CutOut(int sector, int surface, const std::vector<Vec3d>& polygon);

    // --- Attributes -----------------------------------------------------------------------
    void SetSurfaceFlags(int sector, int surface, std::uint32_t flags);
    void AddSurfaceFlags(int sector, int surface, std::uint32_t flags);
    // Marks the surface as ceiling sky or horizon sky.
    void SetSky(int sector, int surface, bool ceiling = true);
    void SetMaterial(int sector, int surface, std::string_view name); // empty: none
    void SetSectorMaterial(int sector, std::string_view name);        // every surface
    void SetGeometryMode(int sector, int surface, std::int32_t mode);
    void SetExtraLight(int sector, int surface, double extraLight);
    void SetSurfaceLight(int sector, int surface, const CornerLight& light); // every corner
    void SetColormap(int sector, std::string_view name);                     // empty: none
    void SetMasterColormap(std::string_view name);                           // empty: none
    void SetSectorFlags(int sector, std::uint32_t flags);
    void SetSectorLight(int sector, double light);
    void SetSectorLayer(int sector, int layer);

    // Renames an existing layer and sets its shown flag (layer 0 exists from the start).
    void SetLayer(int layer, std::string name, bool shown);
    int AddLayer(std::string name, bool shown = true);

    int AddLight(const LightDesc& light);
    // -1 when a type word is unknown.
    int AddCog(std::string_view script, const std::vector<CogSymbolDesc>& symbols);
    void Select(int sector);

private:
    RefSurface NewSurface(std::vector<int> corners) const;

    RefLevel level_;
    SurfaceStyle style_;
};
