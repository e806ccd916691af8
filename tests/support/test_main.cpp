// Entry of every test binary: GoogleTest, plus the folder of the test binaries for the helper tools.
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    rememberTestBinary(argv[0]);
    return RUN_ALL_TESTS();
}
