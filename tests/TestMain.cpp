#include <gtest/gtest.h>

// The status of a run in which a test skipped (a tool of the machine is missing) and none failed: CTest
// reports it as skipped (SKIP_RETURN_CODE).
constexpr int SkippedStatus = 77;

// GoogleTest's own main, but a whole program that could not check everything is not reported as passed.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return SkippedStatus;
    return status;
}
