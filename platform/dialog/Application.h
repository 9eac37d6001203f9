#pragma once
// The application object of a module: one per module, a static object the module defines and
// hands to the module's lifecycle hook:
//
//     class MyApp : public dlg::Application {
//         bool InitInstance() override;  // when the module is loaded
//         int ExitInstance() override;   // when it is unloaded, before the library closes
//     };
//     MyApp theApp;
//     DLG_IMPLEMENT_MODULE_APP(theApp)
//
// The loader (platform/module/ModuleLoader.h) runs InitInstance once after the library is
// opened and ExitInstance once before it is closed, both with the module's state current. When
// InitInstance returns false (or throws) the load fails; ExitInstance still runs once.
//
// Exported functions of the module put VMOD_MANAGE_STATE() at their top, so that
// CurrentApplication() inside them (and in the handlers of windows they create) is theirs.

#include "platform/module/ModuleEntry.h"

#include <string>

namespace dlg {

class Application : public vmod::ModuleApplication {
public:
    // No application name: Name() is then the module's file name without its extension.
    Application() = default;
    explicit Application(std::string name) : name_(std::move(name)) {}
    ~Application() override = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Default: returns true.
    virtual bool InitInstance();
    // Default: returns 0.
    virtual int ExitInstance();

    // The name given to the constructor, else the module's file stem, else empty.
    std::string Name() const;

private:
    bool OnModuleAttach() final;
    void OnModuleDetach() final;

    std::string name_;
    std::string modulePath_;
};

// The application object of the current module state, or null (the host program, or a
// module without one).
Application* CurrentApplication();

} // namespace dlg

#define DLG_IMPLEMENT_MODULE_APP(applicationObject) VMOD_IMPLEMENT_MODULE(&(applicationObject))
