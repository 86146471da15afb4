#pragma once

#include "TestApp.h"

#include <gtest/gtest.h>

// A test fixture with the whole app (TestApp); Base is the gtest fixture it is made on, a
// TestWithParam for a table of cases. The app ends with the test.
template <class Base> class AppFixture : public Base, public TestApp {
protected:
    void TearDown() override { quit(); }
};

using AppTest = AppFixture<::testing::Test>;
