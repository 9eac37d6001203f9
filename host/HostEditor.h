#pragma once
// The host level editor's interfaces as the plug-in sees them. IHostEditor is handed to the
// plug-in's entry; IHostLevel, the open level, is fetched afresh with GetLevel before every use.
// Indices count from 0; negative results mean failure or "none". Host strings are UTF-16.

#include "host/HostRecords.h"

#include <cstdint>

// Opaque handle of a host window (the owner of the plug-in's tool window).
using HostWindowHandle = void*;

class IHostLevel;

class IHostEditor {
public:
    virtual IHostLevel* GetLevel() = 0;
    virtual void SetEditMode(int mode) = 0; // 5 = lights
    virtual void SelectItem(int index) = 0; // index within the current edit mode
    // Axis-aligned bounds as two corners: x0, y0, z0, x1, y1, z1.
    virtual void GetSectorBounds(int sector, double box[6]) = 0;
    virtual int GetSurfaceCenter(int sector, int surface, double* x, double* y, double* z) = 0;
    virtual int FindSectorAtPoint(double x, double y, double z) = 0;
    // Cuts the surface by the plane; returns the new piece's index in the same sector, or -1.
    virtual int SplitSurface(int sector, int surface, const double normal[3], double px, double py,
                             double pz) = 0;
    // True when the two surfaces share an edge; a1/a2 and b1/b2 are that edge's corner
    // positions in surface A's and surface B's corner lists.
    virtual bool FindCommonEdge(int sectorA, int surfaceA, int sectorB, int surfaceB, int* a1,
                                int* a2, int* b1, int* b2) = 0;
    virtual int StartUndo(const char16_t* label) = 0;
    virtual void AddUndoSector(int sector, int a, int b) = 0;
    virtual int GetSelectionCount(int kind) = 0; // 0 = sectors
    virtual int GetSelectedSector(int i) = 0;
    virtual void NotifyGeometryChanged() = 0;
    virtual void PrintMessage(int level, const char16_t* text) = 0; // 0 info, 1 warning, 2 error
    virtual bool IsLayerShown(int layer) = 0;
    // Folder text in the file-system encoding (UTF-8 here); never null, may be empty.
    virtual const char* GetPath(int kind) = 0; // 1 = project folder
    virtual HostWindowHandle GetWindowHandle(int which) = 0; // 0 = main window
    virtual int OpenFile(const char16_t* name) = 0;          // negative on failure
    virtual int ReadFile(int handle, void* buffer, int size) = 0; // bytes read
    virtual void CloseFile(int handle) = 0;

protected:
    ~IHostEditor() = default;
};

class IHostLevel {
public:
    virtual int GetLevelHeader(HostLevelHeader* header, std::uint32_t mask) = 0;
    virtual int GetSectorCount() = 0;
    virtual int GetLightCount() = 0;
    virtual int GetCogCount() = 0;
    virtual int GetSector(int sector, HostSectorRecord* record, std::uint32_t mask) = 0;
    virtual void SetSector(int sector, const HostSectorRecord* record, std::uint32_t mask) = 0;
    virtual int GetSurfaceCount(int sector) = 0;
    virtual int GetVertexPosition(int sector, int vertex, double* x, double* y, double* z) = 0;
    virtual void CommitSector(int sector) = 0;
    virtual int GetSurface(int sector, int surface, HostSurfaceRecord* record,
                           std::uint32_t mask) = 0;
    virtual void SetSurface(int sector, int surface, const HostSurfaceRecord* record,
                            std::uint32_t mask) = 0;
    virtual int GetSurfaceNormal(int sector, int surface, double normal[3]) = 0;
    virtual void CommitSurface(int sector, int surface, int flags) = 0;
    virtual int GetSurfaceVertexCount(int sector, int surface) = 0;
    virtual int GetSurfaceVertex(int sector, int surface, int corner) = 0; // sector vertex index
    // light[0] = monochrome intensity, light[1..3] = red, green, blue.
    virtual int GetVertexLight(int sector, int surface, int corner, float light[4]) = 0;
    virtual void SetVertexLight(int sector, int surface, int corner, float intensity, float red,
                                float green, float blue) = 0;
    virtual int AddLight() = 0;
    virtual int GetLight(int light, HostLightRecord* record, std::uint32_t mask) = 0;
    virtual void SetLight(int light, const HostLightRecord* record, std::uint32_t mask) = 0;
    virtual int GetLayerCount() = 0;
    virtual int AddCog(const char16_t* scriptFileName) = 0;
    virtual void RemoveCog(int cog) = 0;
    virtual const char16_t* GetCogScriptName(int cog) = 0;
    virtual int GetCogSymbolCount(int cog) = 0;
    virtual int GetCogSymbolType(int cog, int symbol) = 0; // 9 = surface
    virtual const char16_t* GetCogSymbolValue(int cog, int symbol) = 0;
    virtual void SetCogSymbolValue(int cog, int symbol, const char16_t* text) = 0;

protected:
    ~IHostLevel() = default;
};

inline constexpr int kHostEditMode_Lights = 5;
inline constexpr int kHostSelection_Sectors = 0;
inline constexpr int kHostPath_Project = 1;
inline constexpr int kHostCogSymbol_Surface = 9;
inline constexpr int kHostMessage_Info = 0;
inline constexpr int kHostMessage_Warning = 1;
inline constexpr int kHostMessage_Error = 2;
