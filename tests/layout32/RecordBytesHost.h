#pragma once
// A host that hands the plug-in its records as bytes at the offsets of the host's record tables,
// the way the real 32-bit host does, and takes the plug-in's records back from those offsets.
// The offsets are written as numbers from the tables, not taken from the plug-in's header, so a
// plug-in that reads or writes a field anywhere else gets or leaves the wrong value. Everything
// else goes to a reference host unchanged.

#include "host/HostEditor.h"
#include "refhost/RefHost.h"

#include <string>
#include <vector>

class RecordBytesHost final : public IHostEditor, public IHostLevel {
public:
    explicit RecordBytesHost(RefHost& inner) : inner_(inner) {}
    virtual ~RecordBytesHost() = default;

    // Breaches of the record conventions: a record not zeroed before a read, a created light
    // whose unused bytes are not zero.
    const std::vector<std::string>& Faults() const { return faults_; }

    // Records exchanged so far, per kind.
    struct Counts {
        int headerReads = 0, sectorReads = 0, sectorWrites = 0, surfaceReads = 0, surfaceWrites = 0,
            lightReads = 0, lightWrites = 0;
    };
    const Counts& RecordCounts() const { return counts_; }

    // --- IHostEditor ----------------------------------------------------------------------
    IHostLevel* GetLevel() override;
    void SetEditMode(int mode) override;
    void SelectItem(int index) override;
    void GetSectorBounds(int sector, double box[6]) override;
    int GetSurfaceCenter(int sector, int surface, double* x, double* y, double* z) override;
    int FindSectorAtPoint(double x, double y, double z) override;
    int SplitSurface(int sector, int surface, const double normal[3], double px, double py,
                     double pz) override;
    bool FindCommonEdge(int sectorA, int surfaceA, int sectorB, int surfaceB, int* a1, int* a2,
                        int* b1, int* b2) override;
    int StartUndo(const char16_t* label) override;
    void AddUndoSector(int sector, int a, int b) override;
    int GetSelectionCount(int kind) override;
    int GetSelectedSector(int i) override;
    void NotifyGeometryChanged() override;
    void PrintMessage(int level, const char16_t* text) override;
    bool IsLayerShown(int layer) override;
    const char* GetPath(int kind) override;
    HostWindowHandle GetWindowHandle(int which) override;
    int OpenFile(const char16_t* name) override;
    int ReadFile(int handle, void* buffer, int size) override;
    void CloseFile(int handle) override;

    // --- IHostLevel -----------------------------------------------------------------------
    int GetLevelHeader(HostLevelHeader* header, std::uint32_t mask) override;
    int GetSectorCount() override;
    int GetLightCount() override;
    int GetCogCount() override;
    int GetSector(int sector, HostSectorRecord* record, std::uint32_t mask) override;
    void SetSector(int sector, const HostSectorRecord* record, std::uint32_t mask) override;
    int GetSurfaceCount(int sector) override;
    int GetVertexPosition(int sector, int vertex, double* x, double* y, double* z) override;
    void CommitSector(int sector) override;
    int GetSurface(int sector, int surface, HostSurfaceRecord* record, std::uint32_t mask) override;
    void SetSurface(int sector, int surface, const HostSurfaceRecord* record,
                    std::uint32_t mask) override;
    int GetSurfaceNormal(int sector, int surface, double normal[3]) override;
    void CommitSurface(int sector, int surface, int flags) override;
    int GetSurfaceVertexCount(int sector, int surface) override;
    int GetSurfaceVertex(int sector, int surface, int corner) override;
    int GetVertexLight(int sector, int surface, int corner, float light[4]) override;
    void SetVertexLight(int sector, int surface, int corner, float intensity, float red,
                        float green, float blue) override;
    int AddLight() override;
    int GetLight(int light, HostLightRecord* record, std::uint32_t mask) override;
    void SetLight(int light, const HostLightRecord* record, std::uint32_t mask) override;
    int GetLayerCount() override;
    int AddCog(const char16_t* scriptFileName) override;
    void RemoveCog(int cog) override;
    const char16_t* GetCogScriptName(int cog) override;
    int GetCogSymbolCount(int cog) override;
    int GetCogSymbolType(int cog, int symbol) override;
    const char16_t* GetCogSymbolValue(int cog, int symbol) override;
    void SetCogSymbolValue(int cog, int symbol, const char16_t* text) override;

private:
    void ExpectZeroed(const void* record, unsigned bytes, const char* call);

    RefHost& inner_;
    std::vector<std::string> faults_;
    Counts counts_;
};
