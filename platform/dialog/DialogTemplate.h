#pragma once
// Dialog templates as plain data: what a dialog window and its controls look like when the
// window is created. Positions and sizes are in dialog units; controls are listed in tab
// order, which is also the order they are created in.

#include <string>
#include <vector>

namespace dlg {

enum class ControlKind {
    GroupBox,
    StaticText,
    AutoCheckBox, // toggles itself when clicked and reports the click
    Edit,
    UpDown, // a pair of arrows attached to a buddy edit
    ComboBox,
    PushButton,
};

// Control style bits. Visible and TabStop apply to every kind; the others to one kind each.
namespace ControlStyle {
inline constexpr unsigned Visible = 1u << 0;
inline constexpr unsigned TabStop = 1u << 1;
inline constexpr unsigned Border = 1u << 2; // edit: bordered
inline constexpr unsigned Number = 1u << 3; // edit: only digits can be typed (pasting can differ)
inline constexpr unsigned AlignRight = 1u << 4;   // up-down: placed at the buddy's right edge
inline constexpr unsigned AutoBuddy = 1u << 5;    // up-down: the buddy is the previous control
inline constexpr unsigned SetBuddyInt = 1u << 6;  // up-down: the position is written to the buddy
inline constexpr unsigned DropDownList = 1u << 7; // combo box: pick from the list, no typing
inline constexpr unsigned VScroll = 1u << 8;      // combo box: the list scrolls vertically
inline constexpr unsigned Multiline = 1u << 9;    // push button: the text wraps
} // namespace ControlStyle

// Window style bits of a dialog.
namespace WindowStyle {
inline constexpr unsigned Caption = 1u << 0;
inline constexpr unsigned SystemMenu = 1u << 1;
inline constexpr unsigned ToolWindow = 1u << 2; // the small tool-window caption
inline constexpr unsigned Visible = 1u << 3;    // shown as soon as it is created
inline constexpr unsigned ResizableFrame = 1u << 4;
} // namespace WindowStyle

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::StaticText;
    std::string text;
    Rect rect;
    unsigned styles = ControlStyle::Visible;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName;
    int fontSize = 0;
    int width = 0;
    int height = 0;
    unsigned styles = 0;
    std::vector<ControlTemplate> controls; // tab order
};

} // namespace dlg
