#pragma once
// The reference host: a small, real level editor model that implements the host interfaces
// over a RefLevel. Besides the interfaces it lets the embedding program (the command-line
// tool, tests) set and inspect everything a real editor would show: the level, the project
// folder, the message log, the undo journal, commits, the edit mode and selected item, and
// switches that make chosen host calls fail.

#include "host/HostEditor.h"
#include "refhost/geometry/SectorLocator.h"
#include "refhost/level/LevelModel.h"
#include "refhost/project/ProjectFiles.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HostMessageEntry {
    int level = 0;
    std::u16string text;
};

struct UndoRegistration {
    int sector = -1;
    int a = 0;
    int b = 0;
};

// What a step of the embedding editor's own keeps of the lights (see StartLightsUndo).
struct LightsSnapshot {
    std::vector<RefLight> lights;
    int editMode = 0;
    int selectedItem = -1;
};

struct UndoStep {
    std::u16string label;
    std::vector<UndoRegistration> calls;              // every AddUndoSector call, in order
    std::vector<std::pair<int, RefSector>> snapshots; // one per sector, taken at first call
    std::optional<LightsSnapshot> lights;             // steps made by StartLightsUndo only
    std::uint64_t stateBefore = 0;                    // the level's state (StateSerial) then
    std::vector<UndoStep> displacedRedo;              // the redo steps its start dropped
};

struct SurfaceCommit {
    int sector = -1;
    int surface = -1;
    int flags = 0;
};

// Host calls that tests can make fail.
struct HostFailureSwitches {
    std::set<std::pair<int, int>> getSurface;        // (sector, surface): GetSurface fails
    std::set<std::pair<int, int>> getSurfaceNormal;  // (sector, surface): GetSurfaceNormal fails
    std::set<std::pair<int, int>> getVertexPosition; // (sector, vertex): GetVertexPosition fails
    std::set<int> getSector;                         // GetSector fails for these sectors
    std::set<int> getLight;                          // GetLight fails for these lights
    bool refuseSplit = false;                        // SplitSurface returns -1
    bool refuseUndo = false;                         // StartUndo returns -1
};

class RefHost final : public IHostEditor, public IHostLevel {
public:
    RefHost();
    explicit RefHost(RefLevel level, std::filesystem::path projectFolder = {});
    virtual ~RefHost();
    RefHost(const RefHost&) = delete;
    RefHost& operator=(const RefHost&) = delete;

    // --- For the embedding program and tests ---------------------------------------------
    // Mutable access drops what FindSectorAtPoint keeps of the sectors' shape; a reference kept
    // and written through after later host calls must be taken again.
    RefLevel& Level() {
        locator_.reset();
        return level_;
    }
    const RefLevel& Level() const { return level_; }
    // Replaces the level and empties the undo journal; pointers handed out for the old level
    // become invalid.
    void SetLevel(RefLevel level);

    // The folder GetPath(1) reports and files are opened in; may be empty.
    void SetProjectFolder(const std::filesystem::path& folder);
    void SetWindowHandle(HostWindowHandle handle) { windowHandle_ = handle; }

    using MessageCallback = std::function<void(int level, std::u16string_view text)>;
    // Called for every message as it is posted (after it is logged).
    void SetMessageCallback(MessageCallback callback) { messageCallback_ = std::move(callback); }
    const std::vector<HostMessageEntry>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }

    const std::vector<UndoStep>& UndoSteps() const { return undoSteps_; }
    // Steps taken back by Undo, the next one to redo last. A new undo step empties the list.
    const std::vector<UndoStep>& RedoSteps() const { return redoSteps_; }
    // Restores the sectors snapshot in the last undo step and removes the step, keeping what it
    // replaced as the next redo step; false when there is none.
    bool Undo();
    // Puts back what the last Undo took back (the sectors and lights it restored, as they were
    // before it), as an undo step again; false when there is nothing to redo.
    bool Redo();
    // Takes back the last undo step as Undo does, but as if it had never been made: nothing to
    // redo from it, and the redo steps its start dropped come back (a command cancelled or
    // rolled back). False when there is none.
    bool RevertLastStep();
    // An undo step of the embedding editor's own, for commands that change the lights without
    // opening a step themselves: undoing it puts back the light list, the edit mode and the
    // selected item as they are now. Sectors registered with AddUndoSector while it is the last
    // step are restored as well.
    void StartLightsUndo(std::u16string label);
    // Removes the last undo step without restoring anything (when nothing changed since it
    // began, the redo steps its start dropped come back); false when there is none.
    bool DiscardUndoStep();
    // Folds the last undo step into the one before it, which keeps its label: undoing it then
    // restores what either step would have (each sector as the earlier step found it). False
    // when there are fewer than two steps.
    bool MergeLastUndoSteps();

    // Light edits of the embedding editor's own (its panels and its view), counted as edits.
    // Indices after an inserted or removed light move by one, as the light list does, and the
    // selected light in the lights edit mode follows its light (a removed one is deselected).
    bool ReplaceLight(int index, const RefLight& light);
    // Inserts at `index` (clamped to the list); returns the new light's index.
    int InsertLight(int index, const RefLight& light);
    bool RemoveLight(int index);

    // Counts the changes made to the level through the host interfaces and by Undo, so that an
    // editor can tell whether a command changed anything. Edits made through Level() are the
    // embedding program's own to track.
    std::uint64_t EditCount() const { return edits_; }
    // Counts, among those, the edits that changed stored light only (a corner's light, a
    // sector's light level), which a view of the level's shape can show without rebuilding it.
    std::uint64_t StoredLightEditCount() const { return storedLightEdits_; }
    // Which state of its sectors and lights the level is in: every edit of them makes a new
    // state, and Undo and Redo return to the state a step began or ended in, so an editor can
    // tell that undoing back to a saved state leaves the level as saved. Sector and light edits
    // belong to the last undo step (the plug-in and the editor register what they change).
    std::uint64_t StateSerial() const { return state_; }
    // Edits that no undo step takes back (cogs and their symbols): counted, never undone.
    std::uint64_t UntrackedEditCount() const { return untrackedEdits_; }

    // Called now and then while a plug-in works through the host interfaces (at every 256th
    // call of the busiest operations), so that a program with a user interface can keep it
    // responsive during long commands. It must not change the level.
    void SetActivityCallback(std::function<void()> callback) { activity_ = std::move(callback); }

    const std::vector<int>& SectorCommits() const { return sectorCommits_; }
    const std::vector<SurfaceCommit>& SurfaceCommits() const { return surfaceCommits_; }
    void ClearCommits();
    int GeometryChangeCount() const { return geometryChanges_; }
    int EditMode() const { return editMode_; }
    int SelectedItem() const { return selectedItem_; }
    std::size_t OpenFileCount() const { return files_.OpenCount(); }

    HostFailureSwitches& Failures() { return failures_; }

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
    void Tick() {
        if (activity_ && (++ticks_ & 255u) == 0) {
            activity_();
        }
    }

    void NoteEdit() {
        ++edits_;
        state_ = nextState_++;
    }
    void NoteUntrackedEdit() {
        ++edits_;
        ++untrackedEdits_;
    }
    // Opens `step` as the last undo step: a new branch of the history, so nothing can be redone.
    void BeginStep(UndoStep step);
    // What `step` would restore, as it is now: the step that takes it back again.
    UndoStep Inverse(const UndoStep& step) const;
    // Restores what `step` keeps and returns the level to the state it began in.
    void Restore(UndoStep& step);

    RefLight* FindLight(int light);
    RefCog* FindCog(int cog);
    RefCogSymbol* FindCogSymbol(int cog, int symbol);

    RefLevel level_;
    std::filesystem::path projectFolder_;
    std::string projectFolderText_;
    unsigned char windowToken_ = 0; // its address is the default main window handle
    HostWindowHandle windowHandle_ = &windowToken_;
    MessageCallback messageCallback_;
    std::vector<HostMessageEntry> messages_;
    std::vector<UndoStep> undoSteps_;
    std::vector<UndoStep> redoSteps_;
    std::vector<int> sectorCommits_;
    std::vector<SurfaceCommit> surfaceCommits_;
    int geometryChanges_ = 0;
    int editMode_ = 0;
    int selectedItem_ = -1;
    FileTable files_;
    HostFailureSwitches failures_;
    std::unique_ptr<SectorLocator> locator_; // built at the first FindSectorAtPoint
    std::uint64_t edits_ = 0;
    std::uint64_t storedLightEdits_ = 0;
    std::uint64_t state_ = 0;
    std::uint64_t nextState_ = 1;
    std::uint64_t untrackedEdits_ = 0;
    std::function<void()> activity_;
    std::uint32_t ticks_ = 0;
};
