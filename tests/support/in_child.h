// Runs a test's body in a child process, for code that ends the process (the end of the input,
// a fatal message) or that must not leave its state in the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace umvir_test {

// Passes when the body returns (rather than ending the process another way) and its
// expectations all held in the child.
inline void in_child(const std::function<void()>& body) {
  constexpr int finished = 3;
  EXPECT_EXIT(
      {
        body();
        std::exit(testing::Test::HasFailure() ? 1 : finished);
      },
      testing::ExitedWithCode(finished), "");
}

}  // namespace umvir_test
