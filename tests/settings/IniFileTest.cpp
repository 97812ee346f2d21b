#include <gtest/gtest.h>
TEST(Placeholder, IniFile) {}
