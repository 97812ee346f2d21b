/*
 * Raises each kind of error from a table and checks that one handler for EVxError catches it with
 * the expected text. A row pairs the code that throws with the message and with whether the error
 * also counts as an EDatabaseError; the loop tells the kinds apart by casting the caught
 * reference.
 */
#include "access/Abort.h"
#include "access/Errors.h"
#include "settings/IniFile.h"
#include "settings/PasswordCipher.h"
#include "settings/Registry.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

struct TRaise {
    const char *kind;
    std::function<void()> raise;
    QString message;
    bool database; // database handlers catch it
};

// One handler for the whole program catches every error the program raises, with its text intact;
// a cancel and an abort still get past the handlers of database errors.
TEST(ErrorRootTest, OneHandlerCatchesEveryKindWithItsMessage)
{
    // The text holds characters from several scripts, so any narrowing to a single-byte code page
    // would show up.
    const QString text = u"Fehler: \"Größe\" — 値"_s;
    const TRaise cases[] = {
        {"EDatabaseError", [&] { throw EDatabaseError(text); }, text, true},
        {"EMySQLError", [&] { throw EMySQLError(text, 1064); }, text, true},
        {"ECodePageError", [&] { throw ECodePageError(text, U'値', 1252); }, text, true},
        {"EMySQLCancel", [] { throw EMySQLCancel(); }, u"User cancelation"_s, false},
        {"EConvertError", [&] { throw EConvertError(text); }, text, false},
        {"EAbort", [&] { throw EAbort(text); }, text, false},
        {"EIniFileError", [&] { throw EIniFileError(text); }, text, false},
        {"EPasswordCipherError", [&] { throw EPasswordCipherError(text); }, text, false},
        {"ERegistryError", [&] { throw ERegistryError(text); }, text, false},
        {"EAccessViolation",
         [] {
             // With the action list set to null the lookup fails, and the list name at the end of
             // the message is empty.
             SetMainActionList(nullptr);
             FindAction(u"aECopy"_s);
         },
         u"Action \"aECopy\" not found in action FList \"\""_s, false},
        {"ERangeError", [] { TPrintDialog_Ext().GetPageRange(256); }, u"Property Index out of range"_s, false},
    };
    for (const TRaise &c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.kind << ": nothing raised";
        } catch (const EVxError &e) {
            EXPECT_EQ(e.Message(), c.message) << c.kind;
            EXPECT_EQ(dynamic_cast<const EDatabaseError *>(&e) != nullptr, c.database) << c.kind;
            // Only the EAbort row may pass this cast, so a cancel must not count as an abort.
            EXPECT_EQ(dynamic_cast<const EAbort *>(&e) != nullptr, std::string_view(c.kind) == "EAbort") << c.kind;
        } catch (...) {
            // Records the stray exception as a failure of this row and lets the remaining rows
            // run.
            ADD_FAILURE() << c.kind << ": not caught as EVxError";
        }
    }
}

} // namespace
} // namespace vx
