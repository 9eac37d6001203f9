/*
 * Lets a test script the host's answers call by call. A test sets defaults with ON_CALL and
 * requirements with EXPECT_CALL, then passes the editor mock to the code under test, which reaches
 * the level mock through GetLevel. A method without an action returns GoogleMock's default: 0,
 * false or null.
 */
#pragma once
// GoogleMock doubles of the host editor and level interfaces, for tests that need a host to fail
// in a particular way. Level-based behaviour belongs to the reference host; use these only for
// failure injection and call-order checks. MockHostEditor::GetLevel returns the attached level.
// Their constructors and destructors are defined once, in MockHost.cpp: that is where most of a
// mock's code is made, and it is costly to compile in every test file.

#include "host/HostEditor.h"

#include <gmock/gmock.h>

// The default of 0 can look like success: AddCog and AddLight then seem to return the valid index
// 0. A test for a failed addition has to ask for it, for example with Return(-1).
class MockHostLevel : public IHostLevel {
public:
    // Declared here and defined in MockHost.cpp, so a test executable that uses the mock has to
    // link that file.
    MockHostLevel();
    virtual ~MockHostLevel();

    // `override` makes the build fail when a signature no longer matches the interface, so a
    // change there has to be repeated here.
    MOCK_METHOD(int, GetLevelHeader, (HostLevelHeader * header, std::uint32_t mask), (override));
    MOCK_METHOD(int, GetSectorCount, (), (override));
    MOCK_METHOD(int, GetLightCount, (), (override));
    MOCK_METHOD(int, GetCogCount, (), (override));
    // The default action returns 0 and leaves `record` untouched. A test whose code reads the
    // record must supply an action that fills it.
    MOCK_METHOD(int, GetSector, (int sector, HostSectorRecord* record, std::uint32_t mask),
                (override));
    MOCK_METHOD(void, SetSector, (int sector, const HostSectorRecord* record, std::uint32_t mask),
                (override));
    MOCK_METHOD(int, GetSurfaceCount, (int sector), (override));
    MOCK_METHOD(int, GetVertexPosition, (int sector, int vertex, double* x, double* y, double* z),
                (override));
    MOCK_METHOD(void, CommitSector, (int sector), (override));
    MOCK_METHOD(int, GetSurface,
                (int sector, int surface, HostSurfaceRecord* record, std::uint32_t mask),
                (override));
    MOCK_METHOD(void, SetSurface,
                (int sector, int surface, const HostSurfaceRecord* record, std::uint32_t mask),
                (override));
    // The array parameter is really a pointer, so its length of 3 is not checked, and a plain
    // matcher compares the address and not the three numbers.
    MOCK_METHOD(int, GetSurfaceNormal, (int sector, int surface, double normal[3]), (override));
    MOCK_METHOD(void, CommitSurface, (int sector, int surface, int flags), (override));
    MOCK_METHOD(int, GetSurfaceVertexCount, (int sector, int surface), (override));
    MOCK_METHOD(int, GetSurfaceVertex, (int sector, int surface, int corner), (override));
    MOCK_METHOD(int, GetVertexLight, (int sector, int surface, int corner, float light[4]),
                (override));
    MOCK_METHOD(void, SetVertexLight,
                (int sector, int surface, int corner, float intensity, float red, float green,
                 float blue),
                (override));
    MOCK_METHOD(int, AddLight, (), (override));
    MOCK_METHOD(int, GetLight, (int light, HostLightRecord* record, std::uint32_t mask),
                (override));
    MOCK_METHOD(void, SetLight, (int light, const HostLightRecord* record, std::uint32_t mask),
                (override));
    MOCK_METHOD(int, GetLayerCount, (), (override));
    // The name arrives as a pointer; matching it against a literal directly would compare
    // addresses, so the text needs a string matcher.
    MOCK_METHOD(int, AddCog, (const char16_t* scriptFileName), (override));
    MOCK_METHOD(void, RemoveCog, (int cog), (override));
    // Null unless a test sets it, which stands for a cog without a script name. A text given to
    // Return must stay alive as long as the code may read it.
    MOCK_METHOD(const char16_t*, GetCogScriptName, (int cog), (override));
    MOCK_METHOD(int, GetCogSymbolCount, (int cog), (override));
    MOCK_METHOD(int, GetCogSymbolType, (int cog, int symbol), (override));
    MOCK_METHOD(const char16_t*, GetCogSymbolValue, (int cog, int symbol), (override));
    MOCK_METHOD(void, SetCogSymbolValue, (int cog, int symbol, const char16_t* text), (override));
};

// The attached level is held as a plain pointer and is not owned, so it must outlive the calls to
// GetLevel. Without one GetLevel gives null, which means that no level is open.
class MockHostEditor : public IHostEditor {
public:
    // With a level, GetLevel returns it unless a test sets its own expectation.
    explicit MockHostEditor(IHostLevel* level = nullptr);
    virtual ~MockHostEditor();

    MOCK_METHOD(IHostLevel*, GetLevel, (), (override));
    MOCK_METHOD(void, SetEditMode, (int mode), (override));
    MOCK_METHOD(void, SelectItem, (int index), (override));
    MOCK_METHOD(void, GetSectorBounds, (int sector, double box[6]), (override));
    MOCK_METHOD(int, GetSurfaceCenter, (int sector, int surface, double* x, double* y, double* z),
                (override));
    MOCK_METHOD(int, FindSectorAtPoint, (double x, double y, double z), (override));
    MOCK_METHOD(int, SplitSurface,
                (int sector, int surface, const double normal[3], double px, double py, double pz),
                (override));
    // By default this returns false and writes none of the four results.
    MOCK_METHOD(bool, FindCommonEdge,
                (int sectorA, int surfaceA, int sectorB, int surfaceB, int* a1, int* a2, int* b1,
                 int* b2),
                (override));
    MOCK_METHOD(int, StartUndo, (const char16_t* label), (override));
    MOCK_METHOD(void, AddUndoSector, (int sector, int a, int b), (override));
    MOCK_METHOD(int, GetSelectionCount, (int kind), (override));
    MOCK_METHOD(int, GetSelectedSector, (int i), (override));
    MOCK_METHOD(void, NotifyGeometryChanged, (), (override));
    MOCK_METHOD(void, PrintMessage, (int level, const char16_t* text), (override));
    MOCK_METHOD(bool, IsLayerShown, (int layer), (override));
    // Gives null until a test sets it, which is not the same as the empty string used for a
    // missing project folder.
    MOCK_METHOD(const char*, GetPath, (int kind), (override));
    MOCK_METHOD(HostWindowHandle, GetWindowHandle, (int which), (override));
    MOCK_METHOD(int, OpenFile, (const char16_t* name), (override));
    // The default answer is 0 bytes with `buffer` unwritten; a test that needs content must copy
    // it in through an action.
    MOCK_METHOD(int, ReadFile, (int handle, void* buffer, int size), (override));
    MOCK_METHOD(void, CloseFile, (int handle), (override));
};
