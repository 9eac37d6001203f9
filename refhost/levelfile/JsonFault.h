#pragma once
// Why a text is not JSON, in words a person can act on: the line and column of the fault and
// what is wrong there ("line 19, column 6: not valid JSON: 'NaN' is not a value ..."), without
// the parser's own codes or buffers.

#include <string>
#include <string_view>

// Empty when the text is JSON.
std::string DescribeJsonFault(std::string_view text);
