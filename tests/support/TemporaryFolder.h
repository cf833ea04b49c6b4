#pragma once

// A table whose rows each write files with another program, in a folder of
// their own that goes with the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kelvorin {

template <class Row>
class InTemporaryFolder : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvorin-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

}  // namespace kelvorin
