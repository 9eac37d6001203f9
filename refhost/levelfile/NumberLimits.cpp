/*
 * Both checks return a reason as text, empty when the value passes; the range check tests
 * finiteness first, so NaN and infinities get that reason.
 */
#include "refhost/levelfile/NumberLimits.h"

#include <cfloat>
#include <cmath>

std::string FiniteNumberFault(double value) {
    return std::isfinite(value) ? std::string() : std::string("the number is not finite");
}

std::string SingleRangeFault(double value) {
    if (std::string fault = FiniteNumberFault(value); !fault.empty()) {
        return fault;
    }
    if (std::fabs(value) > static_cast<double>(FLT_MAX)) {
        return "the number is out of single-precision range";
    }
    return {};
}
