#include <gtest/gtest.h>
TEST(Placeholder, Texts) {}
