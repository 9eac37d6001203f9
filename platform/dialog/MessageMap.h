#pragma once
// Command routing: a static table per window class (its message map) that sends a control's
// notification to a member function. A class's map is searched first, then its base class's.
//
// Declaring a map, in the class (in a public or protected section):
//
//     class MyDialog : public dlg::Dialog {
//     protected:
//         DLG_DECLARE_MESSAGE_MAP()
//     private:
//         void OnApply();
//         void OnModeChanged();
//     };
//
// and in its source file:
//
//     DLG_BEGIN_MESSAGE_MAP(MyDialog, dlg::Dialog)
//         DLG_ON_CLICKED(1001, OnApply)
//         DLG_ON_SELCHANGE(1002, OnModeChanged)
//     DLG_END_MESSAGE_MAP()
//
// Handlers take no arguments and return nothing; they may be private.

#include <span>

namespace dlg {

class Window;

// The notifications a control sends to its window.
enum class Notify {
    Clicked,   // a button was clicked (push button, check box)
    SelChange, // the user chose another item of a combo box
};

struct CommandEntry {
    int id = 0;
    Notify code = Notify::Clicked;
    void (*invoke)(Window& target) = nullptr; // null marks the end of a table
};

struct MessageMap {
    const MessageMap* base = nullptr;
    std::span<const CommandEntry> entries;
};

// The first entry for (id, code) in the map or its bases, or null.
const CommandEntry* FindCommandEntry(const MessageMap& map, int id, Notify code);

namespace detail {
template <class MemberPointer>
struct HandlerClass;
template <class Class>
struct HandlerClass<void (Class::*)()> {
    using type = Class;
};

template <auto Handler>
void InvokeHandler(Window& target) {
    using Class = typename HandlerClass<decltype(Handler)>::type;
    (static_cast<Class&>(target).*Handler)();
}
} // namespace detail

template <auto Handler>
constexpr CommandEntry OnClicked(int id) {
    return {id, Notify::Clicked, &detail::InvokeHandler<Handler>};
}

template <auto Handler>
constexpr CommandEntry OnSelChange(int id) {
    return {id, Notify::SelChange, &detail::InvokeHandler<Handler>};
}

} // namespace dlg

#define DLG_DECLARE_MESSAGE_MAP()                                                                  \
    static const ::dlg::MessageMap& StaticMessageMap();                                            \
    const ::dlg::MessageMap& GetMessageMap() const override;

#define DLG_BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
    const ::dlg::MessageMap& theClass::GetMessageMap() const {                                     \
        return StaticMessageMap();                                                                 \
    }                                                                                              \
    const ::dlg::MessageMap& theClass::StaticMessageMap() {                                        \
        using ThisClass = theClass;                                                                \
        static const ::dlg::MessageMap& baseMap = baseClass::StaticMessageMap();                   \
        static constexpr ::dlg::CommandEntry entries[] = {

#define DLG_ON_CLICKED(id, handler) ::dlg::OnClicked<&ThisClass::handler>(id),
#define DLG_ON_SELCHANGE(id, handler) ::dlg::OnSelChange<&ThisClass::handler>(id),

#define DLG_END_MESSAGE_MAP()                                                                      \
    ::dlg::CommandEntry {}                                                                         \
    }                                                                                              \
    ;                                                                                              \
    static const ::dlg::MessageMap map{&baseMap, entries};                                         \
    return map;                                                                                    \
    }
