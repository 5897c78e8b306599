// The main of every test program: the lower layers' hooks are filled as the
// program fills them, so each module is tested as it runs in the program.
// A test that sets hooks of its own puts the program's back with
// INST_set_hooks() when it ends.
#include <gtest/gtest.h>

#include "installer/inst_startup.h"

int main(int argc, char** argv)
{
    INST_set_hooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
