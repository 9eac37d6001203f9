/*
 * Moves single values between a dialog's controls and its members, in the direction the
 * DataExchange object carries. Each exchange function returns at once when an earlier one has
 * failed, so one bad value produces one message box and leaves the later members alone. Integers
 * travel as text through ParseInteger, check boxes as their state number, and a combo box is only
 * bound.
 */
#include "platform/dialog/DataExchange.h"

#include "platform/dialog/Application.h"
#include "platform/dialog/ComboBox.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/IntegerText.h"
#include "platform/dialog/MessageBox.h"

#include <climits>
#include <string>

namespace dlg {
namespace {

struct IntRange {
    int min;
    int max;
};

void ExchangeInteger(DataExchange& exchange, int id, int& value, const IntRange* range) {
    if (exchange.Failed()) {
        return;
    }
    if (!exchange.SaveAndValidate()) {
        exchange.GetDialog().SetItemText(id, std::to_string(value));
        return;
    }
    // A missing control reads as an empty edit: a template mistake that fails visibly.
    const std::optional<std::int64_t> parsed = ParseInteger(exchange.GetDialog().GetItemText(id));
    // The parsed value is 64 bits wide, so 3000000000 is caught here instead of being changed by
    // the cast below. With a range the next test does this job, since both bounds are ints.
    if (!parsed || (range == nullptr && (*parsed < INT_MIN || *parsed > INT_MAX))) {
        exchange.Fail(kEnterIntegerMessage);
        return;
    }
    if (range != nullptr && (*parsed < range->min || *parsed > range->max)) {
        exchange.Fail(FillPlaceholders(kEnterIntegerRangeMessage,
                                       {std::to_string(range->min), std::to_string(range->max)}));
        return;
    }
    value = static_cast<int>(*parsed);
}

} // namespace

void DataExchange::Fail(std::string_view message) {
    if (failed_) {
        return;
    }
    // Set before the box is shown, so that a Fail arriving while it is open returns at once.
    failed_ = true;
    const Application* application = CurrentApplication();
    MessageBox(&dialog_, message, application != nullptr ? application->Name() : std::string{},
               kMbOk | kMbIconExclamation);
}

void ExchangeCheck(DataExchange& exchange, int id, int& value) {
    if (exchange.Failed()) {
        return;
    }
    Dialog& dialog = exchange.GetDialog();
    if (exchange.SaveAndValidate()) {
        const int state = dialog.GetCheck(id);
        // A negative state leaves the member as it was.
        if (state >= 0) {
            value = state;
        }
        return;
    }
    if (value < kUnchecked || value > kIndeterminate) {
        value = kUnchecked;
    }
    dialog.SetCheck(id, value);
}

void ExchangeInt(DataExchange& exchange, int id, int& value) {
    ExchangeInteger(exchange, id, value, nullptr);
}

void ExchangeInt(DataExchange& exchange, int id, int& value, int min, int max) {
    const IntRange range{min, max};
    ExchangeInteger(exchange, id, value, &range);
}

void ExchangeControl(DataExchange& exchange, int id, ComboBox& control) {
    if (exchange.Failed()) {
        return;
    }
    control.Attach(exchange.GetDialog(), id);
}

} // namespace dlg
