// Switches the resource functions to the tables compiled from data/test.rc (the
// symbol qvx_test_module) for the length of a test.
#pragma once

#include "res/detail/module.h"
#include "winres.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern "C" const qvx_res_module qvx_test_module;

// The path GetModuleFileNameW gives in these tests (see module_path_stub.cpp).
extern const wchar_t* const kTestModulePath;

class TestResources : public ::testing::Test {
protected:
    void SetUp() override { pl::res::UseModuleForTesting(&qvx_test_module); }
    void TearDown() override { pl::res::UseModuleForTesting(nullptr); }

    static std::string ReadDataFile(const std::string& name)
    {
        std::ifstream in(std::filesystem::path(QVX_RES_TEST_DATA) / name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};
