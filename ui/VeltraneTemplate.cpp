/*
 * Builds the tool window's description in code: caption, font, size, styles and one flat list of
 * controls. Small helpers fix the style bits for each kind of control, so a row states little more
 * than its id, text and rectangle, given as left, top, width and height. The description is built
 * at the first request and shared read-only after that.
 */
#include "ui/VeltraneTemplate.h"

#include "ui/VeltraneControls.h"

namespace {

using dlg::ControlKind;
namespace cs = dlg::ControlStyle;

constexpr unsigned kChild = cs::Visible;
// For controls the user can reach with the Tab key; groups, labels and spins use kChild and are
// stepped over.
constexpr unsigned kTab = cs::Visible | cs::TabStop;

dlg::ControlTemplate Group(int id, const char* text, dlg::Rect r) {
    return {id, ControlKind::GroupBox, text, r, kChild};
}
dlg::ControlTemplate Check(int id, const char* text, dlg::Rect r) {
    return {id, ControlKind::AutoCheckBox, text, r, kTab};
}
dlg::ControlTemplate Label(int id, const char* text, dlg::Rect r) {
    return {id, ControlKind::StaticText, text, r, kChild};
}
// The Number style limits typing to digits, while the minimum and maximum are enforced later, in
// the dialog's data exchange.
dlg::ControlTemplate NumberEdit(int id, dlg::Rect r) {
    return {id, ControlKind::Edit, "", r, kTab | cs::Border | cs::Number};
}
// AutoBuddy pairs the spin with the control just before it in the list, so a Spin row must
// directly follow its NumberEdit. SetBuddyInt makes the spin write its position into that edit.
dlg::ControlTemplate Spin(int id, dlg::Rect r) {
    return {id, ControlKind::UpDown, "", r,
            kChild | cs::AlignRight | cs::AutoBuddy | cs::SetBuddyInt};
}
dlg::ControlTemplate Button(int id, const char* text, dlg::Rect r, unsigned extra = 0) {
    return {id, ControlKind::PushButton, text, r, kTab | extra};
}
// No sort style is set, because the dialog treats an item's index as its index in kRayCounts.
// Sorted as text, "128" would come before "64" and the two would no longer agree.
dlg::ControlTemplate DropList(int id, dlg::Rect r) {
    return {id, ControlKind::ComboBox, "", r, kTab | cs::DropDownList | cs::VScroll};
}

dlg::DialogTemplate Build() {
    dlg::DialogTemplate t;
    t.id = IDD_VELTRANE;
    t.caption = "Veltrane";
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    // Sizes and rectangles are in dialog units, which scale with the font set above. The rightmost
    // button ends at 284 + 73 = 357 of 362, and the bottom row at 181 + 22 = 203 of 211.
    t.width = 362;
    t.height = 211;
    t.styles = dlg::WindowStyle::Caption | dlg::WindowStyle::SystemMenu |
               dlg::WindowStyle::ToolWindow | dlg::WindowStyle::ResizableFrame;
    // Row order is also the tab order, so moving a row changes keyboard use: Tab goes from Bake
    // Visible Layers to Tone Map Output and then to the smoothing angle's edit.
    t.controls = {
        Group(IDC_GROUP_SUN, "Sun", {85, 7, 130, 40}),
        Check(IDC_ENABLE_SUN, "Enable Sun", {94, 20, 55, 10}),
        Group(IDC_GROUP_LIGHTS, "Lights", {85, 50, 130, 51}),
        Check(IDC_ENABLE_LIGHTS, "Enable Lights", {94, 62, 80, 10}),
        Check(IDC_PHYSICAL_FALLOFF, "Physical Falloff", {104, 74, 90, 10}),
        Group(IDC_GROUP_SKY_EMISSIVE, "Sky & Emissive", {85, 106, 130, 71}),
        Check(IDC_ENABLE_SKY, "Enable Sky", {94, 118, 53, 10}),
        Check(IDC_ENABLE_EMISSIVES, "Enable Emissives", {94, 144, 71, 10}),
        Label(IDC_LABEL_SKY_RAYS, "Rays / Vertex:", {94, 161, 60, 8}),
        Group(IDC_GROUP_GI, "Global Illumination", {227, 7, 130, 67}),
        Check(IDC_ENABLE_INDIRECT, "Enable Indirect Light", {237, 21, 100, 10}),
        Label(IDC_LABEL_INDIRECT_RAYS, "Rays / Vertex:", {237, 38, 60, 8}),
        Label(IDC_LABEL_BOUNCES, "Bounces:", {237, 57, 60, 8}),
        NumberEdit(IDC_BOUNCES, {301, 55, 39, 12}),
        Spin(IDC_BOUNCES_SPIN, {340, 55, 10, 12}),
        Group(IDC_GROUP_ADVANCED, "Advanced", {227, 82, 130, 95}),
        Check(IDC_GAMMA_CORRECT, "Gamma Correct", {237, 95, 90, 10}),
        Check(IDC_EXTRA_LIGHT_EMISSIVE, "Extra Light as Emissive", {237, 108, 110, 10}),
        Button(IDC_BAKE_ALL, "Bake All", {84, 181, 85, 22}),
        Button(IDC_BAKE_SELECTED, "Bake Selected Sectors", {174, 181, 105, 22}),
        Button(IDC_BAKE_VISIBLE_LAYERS, "Bake Visible Layers", {284, 181, 73, 22}),
        Check(IDC_TONE_MAP, "Tone Map Output", {237, 122, 75, 10}),
        Label(IDC_LABEL_SMOOTHING, "Smoothing Angle", {237, 139, 58, 8}),
        NumberEdit(IDC_SMOOTHING_ANGLE, {301, 137, 39, 12}),
        Spin(IDC_SMOOTHING_SPIN, {340, 137, 12, 12}),
        DropList(IDC_SKY_EMISSIVE_RAYS, {158, 160, 48, 30}),
        DropList(IDC_INDIRECT_RAYS, {301, 38, 48, 30}),
        Button(IDC_SELECT_SUN, "Select/Create Sunlight", {6, 17, 70, 23}, cs::Multiline),
        Button(IDC_SELECT_SKY, "Select/Create Skylight", {6, 47, 70, 23}, cs::Multiline),
        Group(IDC_GROUP_TOOLS, "Tools", {6, 7, 70, 196}),
        Button(IDC_SELECT_ANCHOR, "Select/Create Sun Anchor", {6, 77, 70, 23}, cs::Multiline),
        Check(IDC_SUN_CLEAVE, "Cleave Shadows On Bake", {104, 33, 107, 10}),
        Check(IDC_LIGHT_CLEAVE, "Cleave Shadows On Bake", {104, 86, 105, 10}),
        Button(IDC_CLEAVE_ALL, "Cleave All Shadows", {252, 155, 80, 12}),
        Button(IDC_CLEAR_CACHES, "Clear Resource Caches", {6, 107, 70, 23}, cs::Multiline),
        Check(IDC_SKY_COLOR_FROM_MATERIAL, "Color From Material", {104, 129, 83, 11}),
        Button(IDC_SAVE_SETTINGS, "Save Settings", {6, 137, 70, 23}, cs::Multiline),
        Button(IDC_LOAD_SETTINGS, "Load Settings", {6, 167, 70, 23}, cs::Multiline),
    };
    return t;
}

} // namespace

const dlg::DialogTemplate& VeltraneDialogTemplate() {
    // A local static, so Build runs once, on the first call, and the returned reference stays
    // valid until the program exits.
    static const dlg::DialogTemplate kTemplate = Build();
    return kTemplate;
}
