/*
 * Builds a test name from the parameter's text, turning each character that is not a letter or
 * digit into an underscore.
 */
#pragma once
// Names parameterised test cases after their `what` field.

#include <cctype>
#include <gtest/gtest.h>
#include <string>

struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
        std::string name = p.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    }
};
