// Named rows for parameterised tests: each row type has a `name` in words, which becomes the
// row's name in gtest's output and filters ("blank before" -> "blank_before").
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testfiles {

template <typename Row> std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace testfiles
