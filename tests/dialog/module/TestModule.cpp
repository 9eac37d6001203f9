// A module for the loader tests. Built several times with a different TEST_MODULE_TAG; its
// application object and exported functions report what they see to the shared event log.

#include "platform/dialog/Application.h"
#include "platform/dialog/Dialog.h"
#include "platform/module/ModuleExports.h"
#include "tests/dialog/support/TestEvents.h"

#include <string>

namespace {

std::string Tagged(const std::string& what) {
    return std::string(TEST_MODULE_TAG) + ":" + what;
}

class ModuleDialog;
ModuleDialog* g_dialog = nullptr;

class TestModuleApp : public dlg::Application {
public:
    ~TestModuleApp() override { RecordTestEvent(Tagged("~App")); }

    bool InitInstance() override {
        RecordTestEvent(Tagged("InitInstance"));
#ifdef TEST_MODULE_REFUSE_START
        return false;
#else
        return dlg::Application::InitInstance();
#endif
    }

    int ExitInstance() override;
};

TestModuleApp theApp;

const char* WhoseApplication() {
    const dlg::Application* current = dlg::CurrentApplication();
    return current == &theApp ? "mine" : current == nullptr ? "none" : "other";
}

class ModuleDialog : public dlg::Dialog {
protected:
    DLG_DECLARE_MESSAGE_MAP()

private:
    void OnPing() { RecordTestEvent(Tagged("Ping ") + WhoseApplication()); }
};

DLG_BEGIN_MESSAGE_MAP(ModuleDialog, dlg::Dialog)
DLG_ON_CLICKED(100, OnPing)
DLG_END_MESSAGE_MAP()

int TestModuleApp::ExitInstance() {
    RecordTestEvent(Tagged("ExitInstance"));
    // Like a plug-in's tool window: destroyed with the module, never left to dangle.
    if (g_dialog != nullptr) {
        g_dialog->DestroyWindow();
        delete g_dialog;
        g_dialog = nullptr;
    }
    return dlg::Application::ExitInstance();
}

} // namespace

DLG_IMPLEMENT_MODULE_APP(theApp)

// Records whose application is current and the application's name; returns the tag's letter.
extern "C" VMOD_EXPORT int TestModuleAnswer() {
    VMOD_MANAGE_STATE();
    RecordTestEvent(Tagged("Answer ") + WhoseApplication() + " " + theApp.Name());
    return TEST_MODULE_TAG[0];
}

// Creates and shows a window whose button 100 records whose application its handler sees.
extern "C" VMOD_EXPORT bool TestModuleOpenWindow(void* owner) {
    VMOD_MANAGE_STATE();
    if (g_dialog == nullptr) {
        g_dialog = new ModuleDialog;
        dlg::DialogTemplate dialogTemplate;
        dialogTemplate.id = 900;
        dialogTemplate.caption = Tagged("window");
        dialogTemplate.controls.push_back(
            {100,
             dlg::ControlKind::PushButton,
             "Ping",
             {0, 0, 40, 12},
             dlg::ControlStyle::Visible | dlg::ControlStyle::TabStop});
        g_dialog->Create(dialogTemplate, owner);
    }
    g_dialog->ShowWindow(dlg::ShowCommand::Show);
    return g_dialog->IsVisible();
}

// The answer again under a name no symbol can have here, and both under ordinals.
VMOD_EXPORT_TABLE(vmod::Export("TestModuleAnswer", 1, &TestModuleAnswer),
                  vmod::Export("_TestModuleAnswer@0", 2, &TestModuleAnswer))
