// A test fixture over a Deployment: skips where PostgreSQL or Redis is not installed, starts
// the engines and the nodes before each test and stops them after it.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/Deployment.h"

namespace ludo::nettest {

class DeploymentTest : public ::testing::Test {
protected:
    explicit DeploymentTest(Deployment::Options options) : deployment_(std::move(options)) {}

    void SetUp() override {
        if (auto why = Deployment::unavailable()) GTEST_SKIP() << *why;
        ASSERT_TRUE(deployment_.start()) << deployment_.error();
    }

    ServerProcess& node(int n) { return deployment_.node(n); }

    Deployment deployment_;
};

}  // namespace ludo::nettest
