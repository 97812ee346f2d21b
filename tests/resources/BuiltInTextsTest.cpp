/*
 * Checks the program's built-in texts through BuiltInText, which gives the text for a number, and
 * the two functions for the number of texts and the highest number in use. The expected values are
 * exact, so adding, removing or rewording a text can call for a change here too.
 */
#include "resources/BuiltInTexts.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using vx::BuiltInText;

TEST(BuiltInTexts, CountAndRange) {
    EXPECT_EQ(vx::BuiltInTextCount(), 683);
    // Numbers need not be contiguous: from 1 to 842 there are 842 numbers but 683 texts, which
    // leaves 159 gaps.
    EXPECT_EQ(vx::BuiltInTextMaxNumber(), 842);
    EXPECT_FALSE(BuiltInText(1).isEmpty());
    EXPECT_FALSE(BuiltInText(842).isEmpty());
}

TEST(BuiltInTexts, ExactTexts) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {1, "Open Session"},
        {3, "&File"},
        {46, "Do you really want to delete the session named \"%1\"?"},
        {165, "SQL execution error # %1. Response from the database:\n\n%2"},
        {247, "Expanded INSERT statements"},
        {387, "Error Handling"},
        {302, "&Table"},
        {497, "Please check the database values.\n\nAfterwards, please ask the database administrator "
              "(Internet provider) if you are allowed to connect from this computer."},
        {499, "Sho&w \"<NULL>\""},
        {532, "Please select the skins folder "},  // the trailing blank is part of the text
        {570, "Vendor library could not be loaded. Please place file \"%1\" in folder \"%2\"."},
        {585, "\"%1\" is not a valid date / time."},
        {702, "Co&llation"},
        {726, "Update"},
        {842, "Properties of %1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltInText(c.number), QString::fromUtf8(c.text)) << "text " << c.number;
    }
}

TEST(BuiltInTexts, NumbersWithoutTextAreEmpty) {
    // 18, 21, 99 and 840 are gaps inside the range, 843 is just past its end, and the int limits
    // check that no index is computed from an unchecked number.
    const int numbers[] = {0, 18, 21, 99, 840, 843, 10001, -1, INT_MIN, INT_MAX};
    for (int n : numbers) {
        EXPECT_TRUE(BuiltInText(n).isEmpty()) << "number " << n;
    }
}

}  // namespace
