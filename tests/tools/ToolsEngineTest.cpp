#include "tools/Tools.h"
#include "tools/ToolsHelpers.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(ToolsProgress, Placeholder) { SUCCEED(); }

} // namespace
} // namespace vx
