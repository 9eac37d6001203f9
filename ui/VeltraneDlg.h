#pragma once
// The plug-in's one tool window: the bake settings in its controls and every command of the
// plug-in. It owns all of the plug-in's state: the borrowed host interface, the sixteen
// settings, and (through the baker) the device, the bake arrays, the flags, the sector scope
// copy and the resource caches. Closing it only hides it.

#include "bake/VeltraneBaker.h"
#include "host/HostEditor.h"
#include "platform/dialog/ComboBox.h"
#include "platform/dialog/Dialog.h"
#include "settings/BakeSettings.h"

#include <cstdint>

class CVeltraneDlg : public dlg::Dialog {
public:
    CVeltraneDlg(IHostEditor* host, dlg::OwnerHandle owner);
    ~CVeltraneDlg() override;

    // Creates the hidden window from the tool window's template, owned by the host's window.
    bool CreateToolWindow();
    // The compute device, its kernels and constant buffers.
    bool InitDevice() { return m_baker.InitDevice(); }

    const BakeSettings& Settings() const { return m_settings; }
    CVeltraneBaker& Baker() { return m_baker; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(dlg::DataExchange& exchange) override;
    void OnShowWindow(bool show, int status) override;
    void OnClose() override;
    // A command that threw did not do its work: the host's user hears why.
    void OnHandlerFault(const dlg::HandlerFault& fault) override;

    DLG_DECLARE_MESSAGE_MAP()

private:
    void OnBakeAll();
    void OnBakeSelected();
    void OnBakeVisibleLayers();
    void OnSkyEmissiveRaysChanged();
    void OnIndirectRaysChanged();
    void OnSelectSun();
    void OnSelectSky();
    void OnSelectAnchor();
    void OnCleaveAll();
    void OnClearCaches();
    void OnSaveSettings();
    void OnLoadSettings();

    void RunBakeCommand(std::uint32_t scope);
    void LoadSettingsIntoControls();
    void ShowRayCountsInCombos();
    bool AskYesNo(std::u16string_view title, std::u16string_view text);

    dlg::ComboBox m_skyEmissiveRays;
    dlg::ComboBox m_indirectRays;
    BakeSettings m_settings;
    IHostEditor* m_host; // borrowed, never released
    dlg::OwnerHandle m_owner;
    CVeltraneBaker m_baker;
};
