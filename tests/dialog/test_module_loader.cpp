// Loading and unloading modules: the application object's start and stop, exported functions,
// the module state, and independence of two modules.

#include "platform/dialog/Application.h"
#include "platform/dialog/Automation.h"
#include "platform/module/ModuleLoader.h"
#include "platform/module/ModuleState.h"
#include "tests/dialog/support/TestEvents.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;
using AnswerFunction = int (*)();
using OpenWindowFunction = bool (*)(void*);

// Gives the file name without its directory and last extension, so "dir/name.so" becomes "name".
// The expected application names below are built with it.
std::string Stem(const char* path) {
    return std::filesystem::path(path).stem().string();
}

class ModuleLoaderTest : public ::testing::Test {
protected:
    // TakeTestEvents returns the recorded events and empties the record. Calling it here drops
    // what an earlier test left, and each later call sees only what happened since the one before.
    void SetUp() override { TakeTestEvents(); }
};

TEST_F(ModuleLoaderTest, LoadStartsAndUnloadStopsTheApplicationOnceEach) {
    std::string error;
    vmod::Module* module = vmod::LoadModule(TEST_MODULE_A, &error);
    ASSERT_NE(module, nullptr) << error;
    // The application is started inside LoadModule, so the event is there as soon as the call
    // returns.
    EXPECT_EQ(TakeTestEvents(), Events{"A:InitInstance"});
    EXPECT_EQ(vmod::ModulePath(module), TEST_MODULE_A);

    auto answer = vmod::FindFunction<AnswerFunction>(module, "TestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 'A');
    // Inside the exported function the module's own application is current; it has no name
    // of its own, so it goes by its module's file name.
    EXPECT_EQ(TakeTestEvents(), Events{"A:Answer mine " + Stem(TEST_MODULE_A)});
    // The module's state is current for the duration of the exported call and is put back on
    // return.
    EXPECT_EQ(dlg::CurrentApplication(), nullptr) << "outside, the host program has none";

    EXPECT_EQ(vmod::FindSymbol(module, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(vmod::FindSymbol(nullptr, "TestModuleAnswer"), nullptr);

    EXPECT_TRUE(vmod::UnloadModule(module));
    // ExitInstance runs before the library closes and its static objects are destroyed.
    EXPECT_EQ(TakeTestEvents(), (Events{"A:ExitInstance", "A:~App"}));
    // The handle is stale from here on. It is still passed in to show that unloading and symbol
    // lookup refuse it, and that no second ExitInstance is run.
    EXPECT_FALSE(vmod::UnloadModule(module)) << "a second unload is refused";
    EXPECT_EQ(vmod::FindSymbol(module, "TestModuleAnswer"), nullptr);
    EXPECT_TRUE(TakeTestEvents().empty());
}

TEST_F(ModuleLoaderTest, FindsOnlyTheModulesOwnExportsByNameAndOrdinal) {
    // The ModuleRef unloads the module when it goes out of scope, so no explicit unload is needed
    // at the end.
    vmod::ModuleRef a = vmod::ModuleRef::Load(TEST_MODULE_A);
    ASSERT_TRUE(a);
    void* answer = vmod::FindSymbol(a.get(), "TestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    struct Case {
        const char* name;
        int ordinal;
        bool found;
    };
    // A positive ordinal in a found row must lead to the same function as the name, as 1 and 2
    // both do. In a row that is not found, the ordinal must fail too, here 3 and 0. -1 leaves the
    // ordinal lookup out.
    const Case cases[] = {
        {"_TestModuleAnswer@0", 2, true},
        {"TestModuleAnswer", 1, true},
        {"_TestModuleAnswer@4", 3, false},
        // Symbols of the libraries the module depends on are not its exports.
        {"malloc", 0, false},
        {"vmod_ModuleEntry", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* byName = vmod::FindSymbol(a.get(), c.name);
        EXPECT_EQ(byName != nullptr, c.found);
        if (c.found && c.ordinal > 0) {
            EXPECT_EQ(byName, answer);
            EXPECT_EQ(vmod::FindSymbolByOrdinal(a.get(), c.ordinal), answer);
        } else if (c.ordinal != -1) {
            EXPECT_EQ(vmod::FindSymbolByOrdinal(a.get(), c.ordinal), nullptr);
        }
    }
    // The decorated name yields a pointer that can be called, not merely one that is not null.
    EXPECT_EQ(vmod::FindFunction<AnswerFunction>(a.get(), "_TestModuleAnswer@0")(), 'A');
}

TEST_F(ModuleLoaderTest, TwoModulesLoadAndUnloadIndependently) {
    vmod::ModuleRef a = vmod::ModuleRef::Load(TEST_MODULE_A);
    vmod::ModuleRef b = vmod::ModuleRef::Load(TEST_MODULE_B);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // Each module has its own application object, and they start in the order of loading.
    EXPECT_EQ(TakeTestEvents(), (Events{"A:InitInstance", "B:InitInstance"}));

    auto answerA = vmod::FindFunction<AnswerFunction>(a.get(), "TestModuleAnswer");
    auto answerB = vmod::FindFunction<AnswerFunction>(b.get(), "TestModuleAnswer");
    ASSERT_TRUE(answerA && answerB);
    EXPECT_EQ(answerA(), 'A');
    EXPECT_EQ(answerB(), 'B');
    // Each function ran under its own module's application, although both modules are loaded and
    // export the same name.
    EXPECT_EQ(TakeTestEvents(), (Events{"A:Answer mine " + Stem(TEST_MODULE_A),
                                        "B:Answer mine " + Stem(TEST_MODULE_B)}));

    a.reset();
    EXPECT_EQ(TakeTestEvents(), (Events{"A:ExitInstance", "A:~App"}));
    // B still works after A is gone. This call also records an event, which is why the last list
    // begins with "B:Answer".
    EXPECT_EQ(answerB(), 'B');
    b.reset();
    EXPECT_EQ(TakeTestEvents(),
              (Events{"B:Answer mine " + Stem(TEST_MODULE_B), "B:ExitInstance", "B:~App"}));
}

// Loading the same library again returns the same handle and does not start the application a
// second time. Each load needs its own unload, and the last one stops the application.
TEST_F(ModuleLoaderTest, RepeatedLoadsOfOneLibraryAreCounted) {
    vmod::Module* first = vmod::LoadModule(TEST_MODULE_A);
    vmod::Module* second = vmod::LoadModule(TEST_MODULE_A);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TakeTestEvents(), Events{"A:InitInstance"});

    // Lowers the count from 2 to 1, so no stop event may appear and the handle stays valid.
    EXPECT_TRUE(vmod::UnloadModule(second));
    EXPECT_TRUE(TakeTestEvents().empty()) << "still loaded once";
    auto answer = vmod::FindFunction<AnswerFunction>(first, "TestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 'A');
    // Discards the event of the call above, so that the final check sees the stop events alone.
    TakeTestEvents();

    EXPECT_TRUE(vmod::UnloadModule(first));
    EXPECT_EQ(TakeTestEvents(), (Events{"A:ExitInstance", "A:~App"}));
}

TEST_F(ModuleLoaderTest, FailedStartUnloadsTheModuleAgain) {
    std::string error;
    // LoadModule returns null when the application refuses to start, and the caller has nothing to
    // unload.
    EXPECT_EQ(vmod::LoadModule(TEST_MODULE_REFUSING, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // ExitInstance runs even though InitInstance failed, so a module's ExitInstance must cope with
    // a start that was not completed.
    EXPECT_EQ(TakeTestEvents(), (Events{"R:InitInstance", "R:ExitInstance", "R:~App"}));
}

TEST_F(ModuleLoaderTest, MissingLibraryIsReported) {
    std::string error;
    EXPECT_EQ(vmod::LoadModule("./no/such/module.so", &error), nullptr);
    // The message has to name the library, so that a user can tell which one could not be loaded.
    EXPECT_NE(error.find("module.so"), std::string::npos) << error;
    EXPECT_FALSE(vmod::UnloadModule(nullptr));
    // A failed load gives an empty ModuleRef that tests false, and the error argument may be left
    // out.
    EXPECT_FALSE(vmod::ModuleRef::Load("./no/such/module.so"));
}

TEST_F(ModuleLoaderTest, HandlersOfAModulesWindowRunUnderItsState) {
    // Only the address matters: it is handed over as the opaque owner pointer and compared with
    // Owner() below.
    int ownerWindow = 0;
    vmod::ModuleRef a = vmod::ModuleRef::Load(TEST_MODULE_A);
    ASSERT_TRUE(a);
    auto open = vmod::FindFunction<OpenWindowFunction>(a.get(), "TestModuleOpenWindow");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open(&ownerWindow));
    // Drops the events of loading and opening, which leaves the button press on its own.
    TakeTestEvents();

    // The host finds the module's window and presses its button from outside any module.
    dlg::Window* window = dlg::automation::FindWindowByCaption("A:window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Owner(), &ownerWindow);
    // The press starts in the host, where no module is current. The "mine" in the event shows that
    // the handler nevertheless ran with the module's own application current.
    EXPECT_TRUE(dlg::automation::PressButton(*window, 100));
    EXPECT_EQ(TakeTestEvents(), Events{"A:Ping mine"});

    // Unloading runs ExitInstance, which destroys the window.
    a.reset();
    EXPECT_EQ(TakeTestEvents(), (Events{"A:ExitInstance", "A:~App"}));
    // The window is looked up again by caption because the pointer found earlier is no longer
    // valid once the module has destroyed it.
    EXPECT_EQ(dlg::automation::FindWindowByCaption("A:window"), nullptr);
}

// A guard makes its state current and restores the previous one when it is destroyed. The sequence
// here is none, outer, inner, outer, none, so an inner guard must end before the one around it.
TEST(ModuleState, GuardsNestAndRestore) {
    vmod::ModuleState outer;
    vmod::ModuleState inner;
    EXPECT_EQ(vmod::CurrentModuleState(), nullptr);
    {
        vmod::ModuleStateGuard first(&outer);
        EXPECT_EQ(vmod::CurrentModuleState(), &outer);
        {
            vmod::ModuleStateGuard second(&inner);
            EXPECT_EQ(vmod::CurrentModuleState(), &inner);
        }
        EXPECT_EQ(vmod::CurrentModuleState(), &outer);
    }
    // The first guard restores null rather than leaving outer current, which would point to a dead
    // object after this test.
    EXPECT_EQ(vmod::CurrentModuleState(), nullptr);
}

} // namespace
