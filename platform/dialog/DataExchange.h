#pragma once
// Data exchange between a dialog's members and its controls, in both directions. A dialog's
// DoDataExchange lists its members once; UpdateData(true) copies controls to members with
// validation, UpdateData(false) copies members to controls.
//
//     void MyDialog::DoDataExchange(dlg::DataExchange& dx) {
//         dlg::ExchangeCheck(dx, 1001, m_nEnabled);
//         dlg::ExchangeInt(dx, 1002, m_nCount, 1, 5);
//         dlg::ExchangeControl(dx, 1003, m_modeCombo);
//     }
//
// When a value fails validation the user is shown why, in a modal message box owned by the
// dialog (OK button, exclamation icon), and the exchange fails: the exchanges after it do
// nothing, and UpdateData returns false so that the caller can stop.

#include <string_view>

namespace dlg {

class Dialog;
class ComboBox;

// Messages shown when an integer edit does not validate.
inline constexpr std::string_view kEnterIntegerMessage = "Enter an integer.";
inline constexpr std::string_view kEnterIntegerRangeMessage = "Enter an integer between %1 and %2.";

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate)
        : dialog_(dialog), saveAndValidate_(saveAndValidate) {}

    Dialog& GetDialog() const { return dialog_; }
    // True: controls to members, with validation. False: members to controls.
    bool SaveAndValidate() const { return saveAndValidate_; }
    // True once a value failed; every later exchange then does nothing.
    bool Failed() const { return failed_; }

    // Tells the user why the value is wrong and fails the exchange.
    void Fail(std::string_view message);

private:
    Dialog& dialog_;
    bool saveAndValidate_;
    bool failed_ = false;
};

// An auto check box and an int. To the member: unchecked 0, checked 1, indeterminate 2. To the
// control: 0 unchecked, 1 checked, 2 indeterminate; any other value shows the box unchecked
// and sets the member to 0.
void ExchangeCheck(DataExchange& exchange, int id, int& value);

// An edit and an int, as decimal text. Saving fails with kEnterIntegerMessage when the text is
// no integer (see ParseInteger) or does not fit an int; the member is then left unchanged.
void ExchangeInt(DataExchange& exchange, int id, int& value);

// As above, with the range min..max checked when saving: a value outside it fails with
// kEnterIntegerRangeMessage, the range filled in ("Enter an integer between 1 and 5."). The
// member keeps its old value when the check fails, so it never holds an out-of-range value.
// Writing to the control is not checked.
void ExchangeInt(DataExchange& exchange, int id, int& value, int min, int max);

// Binds a combo-box object to the control with this id (both directions; no value moves).
void ExchangeControl(DataExchange& exchange, int id, ComboBox& control);

} // namespace dlg
