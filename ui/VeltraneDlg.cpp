#include "ui/VeltraneDlg.h"

#include "host/HostMessage.h"
#include "host/Utf16.h"
#include "platform/dialog/DataExchange.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/UpDown.h"
#include "settings/SettingsCog.h"
#include "ui/LightTools.h"
#include "ui/VeltraneControls.h"
#include "ui/VeltraneTemplate.h"

namespace {

// The ray counts offered by the two drop-down lists, in item order.
constexpr std::int32_t kRayCounts[] = {256, 512, 1024};

void FillRayCounts(dlg::ComboBox& combo) {
    for (const std::int32_t count : kRayCounts) {
        combo.AddString(std::to_string(count));
    }
}

int RayCountItem(std::int32_t count) {
    for (int i = 0; i < 3; ++i) {
        if (kRayCounts[i] == count) {
            return i;
        }
    }
    return -1;
}

} // namespace

DLG_BEGIN_MESSAGE_MAP(CVeltraneDlg, dlg::Dialog)
DLG_ON_CLICKED(IDC_BAKE_ALL, OnBakeAll)
DLG_ON_CLICKED(IDC_BAKE_SELECTED, OnBakeSelected)
DLG_ON_CLICKED(IDC_BAKE_VISIBLE_LAYERS, OnBakeVisibleLayers)
DLG_ON_SELCHANGE(IDC_SKY_EMISSIVE_RAYS, OnSkyEmissiveRaysChanged)
DLG_ON_SELCHANGE(IDC_INDIRECT_RAYS, OnIndirectRaysChanged)
DLG_ON_CLICKED(IDC_SELECT_SUN, OnSelectSun)
DLG_ON_CLICKED(IDC_SELECT_SKY, OnSelectSky)
DLG_ON_CLICKED(IDC_SELECT_ANCHOR, OnSelectAnchor)
DLG_ON_CLICKED(IDC_CLEAVE_ALL, OnCleaveAll)
DLG_ON_CLICKED(IDC_CLEAR_CACHES, OnClearCaches)
DLG_ON_CLICKED(IDC_SAVE_SETTINGS, OnSaveSettings)
DLG_ON_CLICKED(IDC_LOAD_SETTINGS, OnLoadSettings)
DLG_END_MESSAGE_MAP()

CVeltraneDlg::CVeltraneDlg(IHostEditor* host, dlg::OwnerHandle owner)
    : m_host(host), m_owner(owner), m_baker(host) {
    m_baker.SetQuestionService([this](std::u16string_view title, std::u16string_view text) {
        return AskYesNo(title, text);
    });
}

CVeltraneDlg::~CVeltraneDlg() = default;

bool CVeltraneDlg::CreateToolWindow() {
    return Create(VeltraneDialogTemplate(), m_owner);
}

bool CVeltraneDlg::OnInitDialog() {
    dlg::Dialog::OnInitDialog();
    ModifyStyle(dlg::WindowStyle::ResizableFrame, 0);
    BringToTop(false);

    FillRayCounts(m_skyEmissiveRays);
    m_skyEmissiveRays.SetCurSel(2);
    m_settings.sky_emissive_ray_count = 1024;
    FillRayCounts(m_indirectRays);
    m_indirectRays.SetCurSel(2);
    m_settings.indirect_ray_count = 1024;

    m_settings.indirect_bounces = 3;
    m_settings.normal_smoothing_angle = 35;
    UpdateData(false);

    dlg::UpDown(*this, IDC_BOUNCES_SPIN).SetRange(1, 5);
    dlg::UpDown(*this, IDC_BOUNCES_SPIN).SetPos(m_settings.indirect_bounces);
    dlg::UpDown(*this, IDC_SMOOTHING_SPIN).SetRange(0, 180);
    dlg::UpDown(*this, IDC_SMOOTHING_SPIN).SetPos(m_settings.normal_smoothing_angle);
    return true;
}

void CVeltraneDlg::DoDataExchange(dlg::DataExchange& dx) {
    dlg::Dialog::DoDataExchange(dx);
    dlg::ExchangeCheck(dx, IDC_ENABLE_LIGHTS, m_settings.bake_point_lights);
    dlg::ExchangeCheck(dx, IDC_SUN_CLEAVE, m_settings.allow_sun_light_cleave);
    dlg::ExchangeCheck(dx, IDC_LIGHT_CLEAVE, m_settings.allow_light_cleave);
    dlg::ExchangeCheck(dx, IDC_ENABLE_SUN, m_settings.bake_sun_light);
    dlg::ExchangeCheck(dx, IDC_ENABLE_SKY, m_settings.bake_sky_light);
    dlg::ExchangeCheck(dx, IDC_ENABLE_EMISSIVES, m_settings.bake_emissive_light);
    dlg::ExchangeCheck(dx, IDC_ENABLE_INDIRECT, m_settings.bake_indirect_light);
    dlg::ExchangeCheck(dx, IDC_GAMMA_CORRECT, m_settings.gamma_correct);
    dlg::ExchangeCheck(dx, IDC_EXTRA_LIGHT_EMISSIVE, m_settings.extra_light_emissive);
    dlg::ExchangeCheck(dx, IDC_PHYSICAL_FALLOFF, m_settings.physical_falloff);
    dlg::ExchangeCheck(dx, IDC_TONE_MAP, m_settings.tone_map);
    dlg::ExchangeCheck(dx, IDC_SKY_COLOR_FROM_MATERIAL, m_settings.sky_color_from_materials);
    dlg::ExchangeInt(dx, IDC_BOUNCES, m_settings.indirect_bounces, 1, 5);
    dlg::ExchangeInt(dx, IDC_SMOOTHING_ANGLE, m_settings.normal_smoothing_angle, 0, 180);
    dlg::ExchangeControl(dx, IDC_SKY_EMISSIVE_RAYS, m_skyEmissiveRays);
    dlg::ExchangeControl(dx, IDC_INDIRECT_RAYS, m_indirectRays);
}

void CVeltraneDlg::OnShowWindow(bool show, int status) {
    dlg::Dialog::OnShowWindow(show, status);
    if (show) {
        // The level's stored settings replace whatever was changed before the window hid.
        LoadSettingsIntoControls();
    } else {
        m_baker.Caches().Clear();
    }
}

void CVeltraneDlg::OnClose() {
    dlg::Dialog::OnClose();
    m_baker.Caches().Clear();
}

void CVeltraneDlg::LoadSettingsIntoControls() {
    LoadSettings(*m_host, FindOrCreateSettingsCog(*m_host), m_settings);
    UpdateData(false);
    ShowRayCountsInCombos();
}

void CVeltraneDlg::ShowRayCountsInCombos() {
    // A loaded count that is none of the items shows no selection; the count itself is kept.
    m_skyEmissiveRays.SetCurSel(RayCountItem(m_settings.sky_emissive_ray_count));
    m_indirectRays.SetCurSel(RayCountItem(m_settings.indirect_ray_count));
}

void CVeltraneDlg::OnHandlerFault(const dlg::HandlerFault& fault) {
    PostHostMessage(*m_host, kHostMessage_Error, "%s", fault.message.c_str());
}

void CVeltraneDlg::RunBakeCommand(std::uint32_t scope) {
    if (!UpdateData(true)) {
        return;
    }
    m_baker.Bake(scope, m_settings);
}

void CVeltraneDlg::OnBakeAll() {
    RunBakeCommand(0);
}
void CVeltraneDlg::OnBakeSelected() {
    RunBakeCommand(ELightBake_Selected);
}
void CVeltraneDlg::OnBakeVisibleLayers() {
    RunBakeCommand(ELightBake_VisibleLayers);
}

void CVeltraneDlg::OnSkyEmissiveRaysChanged() {
    const int item = m_skyEmissiveRays.GetCurSel();
    if (item >= 0 && item < 3) {
        m_settings.sky_emissive_ray_count = kRayCounts[item];
    }
}

void CVeltraneDlg::OnIndirectRaysChanged() {
    const int item = m_indirectRays.GetCurSel();
    if (item >= 0 && item < 3) {
        m_settings.indirect_ray_count = kRayCounts[item];
    }
}

void CVeltraneDlg::OnSelectSun() {
    SelectOrCreateLight(*m_host, ELight_Sun);
}
void CVeltraneDlg::OnSelectSky() {
    SelectOrCreateLight(*m_host, ELight_Sky);
}
void CVeltraneDlg::OnSelectAnchor() {
    SelectOrCreateLight(*m_host, ELight_Anchor);
}

void CVeltraneDlg::OnCleaveAll() {
    m_baker.CleaveAll();
}

void CVeltraneDlg::OnClearCaches() {
    ClearResourceCaches(*m_host, m_baker.Caches());
}

void CVeltraneDlg::OnSaveSettings() {
    if (!UpdateData(true)) {
        return;
    }
    SaveSettings(*m_host, m_settings);
}

void CVeltraneDlg::OnLoadSettings() {
    LoadSettingsIntoControls();
}

bool CVeltraneDlg::AskYesNo(std::u16string_view title, std::u16string_view text) {
    const int answer = dlg::MessageBox(this, Utf16ToUtf8(text), Utf16ToUtf8(title),
                                       dlg::kMbYesNo | dlg::kMbIconWarning);
    return answer != dlg::kIdAnswerNo;
}
