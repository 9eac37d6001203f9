/*
 * Stands between the plug-in and a RefHost as both the editor and the level. GetLevel returns this
 * same object whenever the inner host has a level, so the plug-in's later level calls pass through
 * here too. Seven level functions, those that exchange records, are defined in the source file and
 * convert between bytes and typed records. The remaining calls are forwarded inline, so the inner
 * host holds all the level state and a test can inspect it there afterwards. Faults and counts
 * build up over the object's life.
 */
#pragma once
// A host that hands the plug-in its records as bytes at the offsets of the host's record tables,
// the way the real 32-bit host does, and takes the plug-in's records back from those offsets.
// The offsets are written as numbers from the tables, not taken from the plug-in's header, so a
// plug-in that reads or writes a field anywhere else gets or leaves the wrong value. Everything
// else goes to a reference host unchanged.

#include "host/HostEditor.h"
#include "refhost/host/RefHost.h"

#include <string>
#include <vector>

// One object plays both interfaces because GetLevel has to hand out something that still
// intercepts the record calls. Returning the inner level would let the plug-in bypass the byte
// offsets and leave the counts at zero.
class RecordBytesHost final : public IHostEditor, public IHostLevel {
public:
    // Keeps a reference, so the inner host must outlive this object.
    explicit RecordBytesHost(RefHost& inner) : inner_(inner) {}
    virtual ~RecordBytesHost() = default;

    // Breaches of the record conventions: a record not zeroed before a read, a created light
    // whose unused bytes are not zero.
    const std::vector<std::string>& Faults() const { return faults_; }

    // Records exchanged so far, per kind.
    struct Counts {
        // A call is counted before it reaches the inner host, so one that fails there counts as
        // well.
        int headerReads = 0, sectorReads = 0, sectorWrites = 0, surfaceReads = 0, surfaceWrites = 0,
            lightReads = 0, lightWrites = 0;
    };
    // Refers to the live counters, so the values seen through it go on changing with later calls.
    const Counts& RecordCounts() const { return counts_; }

    // --- IHostEditor ----------------------------------------------------------------------
    IHostLevel* GetLevel() override { return inner_.GetLevel() == nullptr ? nullptr : this; }
    void SetEditMode(int mode) override { inner_.SetEditMode(mode); }
    void SelectItem(int index) override { inner_.SelectItem(index); }
    void GetSectorBounds(int sector, double box[6]) override {
        inner_.GetSectorBounds(sector, box);
    }
    // The results are separate doubles and not a record, so there are no offsets to convert and
    // the pointers pass straight through.
    int GetSurfaceCenter(int sector, int surface, double* x, double* y, double* z) override {
        return inner_.GetSurfaceCenter(sector, surface, x, y, z);
    }
    int FindSectorAtPoint(double x, double y, double z) override {
        return inner_.FindSectorAtPoint(x, y, z);
    }
    int SplitSurface(int sector, int surface, const double normal[3], double px, double py,
                     double pz) override {
        return inner_.SplitSurface(sector, surface, normal, px, py, pz);
    }
    bool FindCommonEdge(int sectorA, int surfaceA, int sectorB, int surfaceB, int* a1, int* a2,
                        int* b1, int* b2) override {
        return inner_.FindCommonEdge(sectorA, surfaceA, sectorB, surfaceB, a1, a2, b1, b2);
    }
    // Undo steps are kept by the inner host, next to the level they belong to.
    int StartUndo(const char16_t* label) override { return inner_.StartUndo(label); }
    void AddUndoSector(int sector, int a, int b) override { inner_.AddUndoSector(sector, a, b); }
    int GetSelectionCount(int kind) override { return inner_.GetSelectionCount(kind); }
    int GetSelectedSector(int i) override { return inner_.GetSelectedSector(i); }
    void NotifyGeometryChanged() override { inner_.NotifyGeometryChanged(); }
    void PrintMessage(int level, const char16_t* text) override {
        inner_.PrintMessage(level, text);
    }
    bool IsLayerShown(int layer) override { return inner_.IsLayerShown(layer); }
    // The returned pointer is the inner host's own, so it is valid for as long as that host keeps
    // it.
    const char* GetPath(int kind) override { return inner_.GetPath(kind); }
    HostWindowHandle GetWindowHandle(int which) override { return inner_.GetWindowHandle(which); }
    // Handles are issued by the inner host. ReadFile and CloseFile go to the same host, so a
    // handle keeps its meaning there.
    int OpenFile(const char16_t* name) override { return inner_.OpenFile(name); }
    int ReadFile(int handle, void* buffer, int size) override {
        return inner_.ReadFile(handle, buffer, size);
    }
    void CloseFile(int handle) override { inner_.CloseFile(handle); }

    // --- IHostLevel -----------------------------------------------------------------------
    int GetLevelHeader(HostLevelHeader* header, std::uint32_t mask) override;
    // Indices are not remapped, so the counts and the record functions agree on the same
    // numbering.
    int GetSectorCount() override { return inner_.GetSectorCount(); }
    int GetLightCount() override { return inner_.GetLightCount(); }
    int GetCogCount() override { return inner_.GetCogCount(); }
    // Writes flags, light, colormap and layer into the caller's bytes and returns the inner host's
    // result unchanged. The caller must zero the record first, or a fault is noted.
    int GetSector(int sector, HostSectorRecord* record, std::uint32_t mask) override;
    // Passes the change on at once. Nothing is held back here for CommitSector, which is a plain
    // forward.
    void SetSector(int sector, const HostSectorRecord* record, std::uint32_t mask) override;
    int GetSurfaceCount(int sector) override { return inner_.GetSurfaceCount(sector); }
    int GetVertexPosition(int sector, int vertex, double* x, double* y, double* z) override {
        return inner_.GetVertexPosition(sector, vertex, x, y, z);
    }
    void CommitSector(int sector) override { inner_.CommitSector(sector); }
    // Fills nine fields from the inner host's record under the same zeroing rule as GetSector.
    int GetSurface(int sector, int surface, HostSurfaceRecord* record, std::uint32_t mask) override;
    // Takes the same nine fields back from the offsets GetSurface uses, so a record that is read,
    // edited and written keeps its values.
    void SetSurface(int sector, int surface, const HostSurfaceRecord* record,
                    std::uint32_t mask) override;
    int GetSurfaceNormal(int sector, int surface, double normal[3]) override {
        return inner_.GetSurfaceNormal(sector, surface, normal);
    }
    void CommitSurface(int sector, int surface, int flags) override {
        inner_.CommitSurface(sector, surface, flags);
    }
    int GetSurfaceVertexCount(int sector, int surface) override {
        return inner_.GetSurfaceVertexCount(sector, surface);
    }
    int GetSurfaceVertex(int sector, int surface, int corner) override {
        return inner_.GetSurfaceVertex(sector, surface, corner);
    }
    // Vertex light travels as an array of four floats, outside the record tables, and is not part
    // of the counts.
    int GetVertexLight(int sector, int surface, int corner, float light[4]) override {
        return inner_.GetVertexLight(sector, surface, corner, light);
    }
    void SetVertexLight(int sector, int surface, int corner, float intensity, float red,
                        float green, float blue) override {
        inner_.SetVertexLight(sector, surface, corner, intensity, red, green, blue);
    }
    // The new light's index comes from the inner host and can be used directly with GetLight and
    // SetLight.
    int AddLight() override { return inner_.AddLight(); }
    int GetLight(int light, HostLightRecord* record, std::uint32_t mask) override;
    // Besides converting the record, checks that the reserved bytes are zero when the mask
    // includes them.
    void SetLight(int light, const HostLightRecord* record, std::uint32_t mask) override;
    int GetLayerCount() override { return inner_.GetLayerCount(); }
    int AddCog(const char16_t* scriptFileName) override { return inner_.AddCog(scriptFileName); }
    void RemoveCog(int cog) override { inner_.RemoveCog(cog); }
    const char16_t* GetCogScriptName(int cog) override { return inner_.GetCogScriptName(cog); }
    int GetCogSymbolCount(int cog) override { return inner_.GetCogSymbolCount(cog); }
    int GetCogSymbolType(int cog, int symbol) override {
        return inner_.GetCogSymbolType(cog, symbol);
    }
    const char16_t* GetCogSymbolValue(int cog, int symbol) override {
        return inner_.GetCogSymbolValue(cog, symbol);
    }
    void SetCogSymbolValue(int cog, int symbol, const char16_t* text) override {
        inner_.SetCogSymbolValue(cog, symbol, text);
    }

private:
    // Called first by the four record reads, with the size of the record from the table and the
    // function's name for the fault text.
    void ExpectZeroed(const void* record, unsigned bytes, const char* call);

    RefHost& inner_;
    // Holds one text per breach in the order of the calls, so a repeated mistake appears
    // repeatedly. It is not cleared.
    std::vector<std::string> faults_;
    Counts counts_;
};
