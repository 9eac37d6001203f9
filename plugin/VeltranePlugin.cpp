// The plug-in module: its application object, the exported entry and the module-wide state.
#include "host/HostMessage.h"
#include "platform/module/ModuleExports.h"
#include "plugin/PluginEntry.h"
#include "plugin/VeltraneApp.h"
#include "ui/VeltraneDlg.h"

#include <exception>

namespace {

// The one tool window, set on the first call of the entry and cleared at module exit.
CVeltraneDlg* g_pVeltraneDlg = nullptr;
// Set once the first call has created the compute device; never cleared.
bool g_bReady = false;
// The host's progress interface, when it offers one; borrowed.
IHostBakeMonitor* g_pBakeMonitor = nullptr;

bool ShowToolWindow(IHostEditor& host) {
    if (!g_bReady) {
        PostHostMessage(host, kHostMessage_Error, "Veltrane failed to initialize.");
        return false;
    }
    g_pVeltraneDlg->ShowWindow(dlg::ShowCommand::Show);
    return true;
}

bool LoadPlugin(IHostEditor& host) {
    if (g_pVeltraneDlg) {
        return ShowToolWindow(host);
    }
    // The pointer is set before anything else is created: everything later reaches the tool
    // window through it.
    g_pVeltraneDlg = new CVeltraneDlg(&host, host.GetWindowHandle(0));
    g_pVeltraneDlg->Baker().SetMonitor(g_pBakeMonitor);
    if (!g_pVeltraneDlg->CreateToolWindow()) {
        // Without a window there is nothing to show; the plug-in stays unusable like after a
        // failed device.
        PostHostMessage(host, kHostMessage_Error, "Failed to create the Veltrane window.");
        return false;
    }
    if (!g_pVeltraneDlg->InitDevice()) {
        PostHostMessage(host, kHostMessage_Error, "Failed to initialize 3D device.");
        return false;
    }
    g_bReady = true;
    return ShowToolWindow(host);
}

// The host hears why the plug-in did not start; posting must not throw into the host either.
void PostCaughtFault(IHostEditor& host, const char* what) noexcept {
    try {
        PostHostMessage(host, kHostMessage_Error, "Veltrane failed to start: %s", what);
    } catch (...) {
    }
}

} // namespace

CVeltraneApp theApp;
DLG_IMPLEMENT_MODULE_APP(theApp)

CVeltraneApp::~CVeltraneApp() = default;

bool CVeltraneApp::InitInstance() {
    return dlg::Application::InitInstance();
}

int CVeltraneApp::ExitInstance() {
    if (g_pVeltraneDlg) {
        if (g_pVeltraneDlg->HasWindow()) {
            g_pVeltraneDlg->DestroyWindow();
        }
        delete g_pVeltraneDlg;
        g_pVeltraneDlg = nullptr;
    }
    return dlg::Application::ExitInstance();
}

extern "C" VMOD_EXPORT bool QAXPluginLoadStdCall(IHostEditor* host) noexcept {
    VMOD_MANAGE_STATE();
    if (!host) {
        return false;
    }
    // Nothing thrown may cross into the host.
    try {
        return LoadPlugin(*host);
    } catch (const std::exception& error) {
        PostCaughtFault(*host, error.what());
    } catch (...) {
        PostCaughtFault(*host, "unknown exception");
    }
    return false;
}

extern "C" VMOD_EXPORT void VeltraneSetBakeMonitor(IHostBakeMonitor* monitor) noexcept {
    VMOD_MANAGE_STATE();
    g_pBakeMonitor = monitor;
    if (g_pVeltraneDlg) {
        g_pVeltraneDlg->Baker().SetMonitor(monitor);
    }
}

VMOD_EXPORT_TABLE(vmod::Export(kPluginEntryName, 1, &QAXPluginLoadStdCall),
                  vmod::Export(kPluginEntryDecoratedName, 2, &QAXPluginLoadStdCall),
                  vmod::Export(kBakeMonitorEntryName, 3, &VeltraneSetBakeMonitor))
