/*
 * Moves the bake settings between m_settings, the controls and the level, and turns button clicks
 * into calls on the baker and the light tools. m_settings is the shared state: UpdateData(true)
 * pulls the check boxes and number edits into it before a bake or a save, and UpdateData(false)
 * pushes it out after a load. The two ray counts take another path, stored by their selection
 * handlers at each pick and shown again by ShowRayCountsInCombos. Showing the window reloads the
 * settings, and hiding or closing it clears the caches.
 */
#include "ui/VeltraneDlg.h"

#include "host/HostMessage.h"
#include "host/Utf16.h"
#include "platform/dialog/DataExchange.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/UpDown.h"
#include "settings/SettingsCog.h"
#include "settings/SettingsTable.h"
#include "ui/LightTools.h"
#include "ui/SettingControls.h"
#include "ui/VeltraneControls.h"
#include "ui/VeltraneTemplate.h"

namespace {

constexpr const BakeSetting& kSkyEmissiveRays = SettingOf(&BakeSettings::sky_emissive_ray_count);
constexpr const BakeSetting& kIndirectRays = SettingOf(&BakeSettings::indirect_ray_count);
constexpr const BakeSetting& kBounces = SettingOf(&BakeSettings::indirect_bounces);
constexpr const BakeSetting& kSmoothingAngle = SettingOf(&BakeSettings::normal_smoothing_angle);

// The drop-down lists offer the ray counts in their order.
void FillRayCounts(dlg::ComboBox& combo) {
    for (const std::int32_t count : kRayCounts) {
        combo.AddString(std::to_string(count));
    }
}

// Turns a count into its item index, which equals its place in kRayCounts because FillRayCounts
// adds the items in that order. A count outside the list gives -1.
int RayCountItem(std::int32_t count) {
    for (std::size_t i = 0; i < kRayCounts.size(); ++i) {
        if (kRayCounts[i] == count) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// Check boxes and number edits have no entry here: their state reaches m_settings only when a
// command runs UpdateData(true).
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
    // The callback captures this, which holds because the baker is a member and goes away with the
    // dialog.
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
    // Takes off the resizable frame that the template asks for.
    ModifyStyle(dlg::WindowStyle::ResizableFrame, 0);
    BringToTop(false);

    FillRayCounts(m_skyEmissiveRays);
    // The shown item and the stored count are set separately, because DoDataExchange skips ray
    // counts and would not carry one to the other.
    m_skyEmissiveRays.SetCurSel(RayCountItem(kSkyEmissiveRays.defaultValue));
    m_settings.sky_emissive_ray_count = kSkyEmissiveRays.defaultValue;
    FillRayCounts(m_indirectRays);
    m_indirectRays.SetCurSel(RayCountItem(kIndirectRays.defaultValue));
    m_settings.indirect_ray_count = kIndirectRays.defaultValue;

    m_settings.indirect_bounces = kBounces.defaultValue;
    m_settings.normal_smoothing_angle = kSmoothingAngle.defaultValue;
    UpdateData(false);

    // The range goes in before the position, since an up-down control holds its position to the
    // range it has at that moment.
    dlg::UpDown(*this, IDC_BOUNCES_SPIN).SetRange(kBounces.min, kBounces.max);
    dlg::UpDown(*this, IDC_BOUNCES_SPIN).SetPos(m_settings.indirect_bounces);
    dlg::UpDown(*this, IDC_SMOOTHING_SPIN).SetRange(kSmoothingAngle.min, kSmoothingAngle.max);
    dlg::UpDown(*this, IDC_SMOOTHING_SPIN).SetPos(m_settings.normal_smoothing_angle);
    return true;
}

void CVeltraneDlg::DoDataExchange(dlg::DataExchange& dx) {
    dlg::Dialog::DoDataExchange(dx);
    // Check boxes and edits in the table's order; after a failed range check the rest do nothing.
    for (std::size_t i = 0; i < kBakeSettings.size(); ++i) {
        const BakeSetting& setting = kBakeSettings[i];
        // One index serves both tables: SettingControls.h checks at compile time that entry i
        // names the same setting in each.
        const int id = kSettingControls[i].id;
        switch (setting.kind) {
        case SettingKind::OnOff:
            dlg::ExchangeCheck(dx, id, m_settings.*setting.member);
            break;
        case SettingKind::Number:
            dlg::ExchangeInt(dx, id, m_settings.*setting.member, setting.min, setting.max);
            break;
        case SettingKind::RayCount:
            break; // the drop-down lists below; their handlers keep the counts
        }
    }
    // These calls only tie the two combo objects to their windows; no count passes through them in
    // either direction.
    dlg::ExchangeControl(dx, IDC_SKY_EMISSIVE_RAYS, m_skyEmissiveRays);
    dlg::ExchangeControl(dx, IDC_INDIRECT_RAYS, m_indirectRays);
}

void CVeltraneDlg::OnShowWindow(bool show, int status) {
    dlg::Dialog::OnShowWindow(show, status);
    if (show) {
        // The level's stored settings replace whatever was changed before the window hid.
        LoadSettingsIntoControls();
    } else {
        // Cached resources are kept only while the window is shown, so they do not stay in memory
        // behind a hidden one.
        m_baker.Caches().Clear();
    }
}

void CVeltraneDlg::OnClose() {
    dlg::Dialog::OnClose();
    m_baker.Caches().Clear();
}

void CVeltraneDlg::LoadSettingsIntoControls() {
    // The load has to come first, as the next two steps only display what m_settings holds.
    // UpdateData covers the check boxes and edits, and the lists need their own call.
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
    // The message goes in as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    PostHostMessage(*m_host, kHostMessage_Error, "%s", fault.message.c_str());
}

void CVeltraneDlg::RunBakeCommand(std::uint32_t scope) {
    // A number outside its range ends the command before any baking. Settings earlier in the table
    // have already been copied into m_settings by then.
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
    // With no item selected the index is negative, and the stored count stays as it was.
    if (item >= 0 && item < static_cast<int>(kRayCounts.size())) {
        m_settings.sky_emissive_ray_count = kRayCounts[item];
    }
}

void CVeltraneDlg::OnIndirectRaysChanged() {
    const int item = m_indirectRays.GetCurSel();
    if (item >= 0 && item < static_cast<int>(kRayCounts.size())) {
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
    // Takes no settings, so the controls are not read first as they are for a bake.
    m_baker.CleaveAll();
}

void CVeltraneDlg::OnClearCaches() {
    ClearResourceCaches(*m_host, m_baker.Caches());
}

void CVeltraneDlg::OnSaveSettings() {
    // The edits are read first so that the save includes what was just typed; if a range check
    // fails, nothing is saved.
    if (!UpdateData(true)) {
        return;
    }
    SaveSettings(*m_host, m_settings);
}

void CVeltraneDlg::OnLoadSettings() {
    // Changes not yet saved are lost here, because the controls are overwritten without being
    // read.
    LoadSettingsIntoControls();
}

bool CVeltraneDlg::AskYesNo(std::u16string_view title, std::u16string_view text) {
    // The box takes UTF-8 with the text ahead of the title, the reverse of this method's parameter
    // order.
    const int answer = dlg::MessageBox(this, Utf16ToUtf8(text), Utf16ToUtf8(title),
                                       dlg::kMbYesNo | dlg::kMbIconWarning);
    return answer != dlg::kIdAnswerNo;
}
