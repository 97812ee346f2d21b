// libFuzzer target: the reader of SHOW GRANTS rows and of SHOW CREATE USER, as a server
// sends them, into a user's rights.
//
// Input: byte 0 picks the server version; the rest is the text, as UTF-8 (rows separated
// by line feeds, as the user's source keeps them).

#include "access/Errors.h"
#include "model/GrantsParser.h"
#include "model/UserData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr int versions[] = {32300, 40002, 40100, 50002, 50100, 50700, 80000, 101100};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TCUserData user;
    try {
        ParseGrants(text, versions[data[0] & 7], user);
    } catch (const EConvertError &) {
        // A limit that is no whole number.
        return 0;
    }
    // The user keeps the text read; blank text leaves the user as it was.
    if (!text.trimmed().isEmpty() && user.Source != text)
        std::abort();
    AccountOptions(text);
    return 0;
}
