#pragma once
// The plug-in module's application object: it exists once per loaded module and tears the
// tool window down when the module is unloaded.

#include "platform/dialog/Application.h"

class CVeltraneApp : public dlg::Application {
public:
    CVeltraneApp() = default;
    ~CVeltraneApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
};
