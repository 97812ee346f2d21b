/*
 * Keeps one shared table of client functions for each pair of provider kind and library name, and
 * evens out differences between client versions. A connection gets its table from
 * LoadMySQLLibrary, which reuses a listed one or creates it, and gives it back through
 * FreeMySQLLibrary; the list drops a table when its last registered connection leaves. The table's
 * Version has to be set before column descriptions are normalized, since it decides how their
 * memory is read.
 */
#include "access/MySQLLibrary.h"

#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/MySQLConnection.h"

#include <algorithm>

namespace vx {

namespace {

std::vector<std::shared_ptr<TMySQLLibrary>> &Libraries()
{
    static std::vector<std::shared_ptr<TMySQLLibrary>> libraries;
    return libraries;
}

// The second argument only completes the error message. The first character is tested separately
// because toInt would also accept a sign or leading blanks.
int ParseDecimal(const QString &part, const QString &text)
{
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    if (!ok || part.isEmpty() || !part.at(0).isDigit())
        throw EConvertError(QStringLiteral("\"%1\" is not a valid version number (in \"%2\")")
                                .arg(part, text));
    return value;
}

} // namespace

TMySQLLibrary::TMySQLLibrary(TMySQLLibraryType libraryType, const QString &libraryName)
    : LibraryType(libraryType), Capabilities(ProviderCapabilities(libraryType)), LibraryName(libraryName)
{
}

TMySQLLibrary::~TMySQLLibrary() = default;

// Reads entries of the table, so it must run after they are filled. The result 0 means unknown,
// and LoadMySQLLibrary refuses such a table.
void TMySQLLibrary::ComputeVersion()
{
    if (mysql_get_client_version)
        Version = int(mysql_get_client_version());
    else if (mysql_get_client_info)
        Version = ParseVersionText(CodePage::DecodeProviderText(mysql_get_client_info()));
    else
        Version = 0;
}

void TMySQLLibrary::NormalizeField(const void *source, MYSQL_FIELD &target) const
{
    // Cleared first, so members that an older layout lacks read as null or 0 and not as leftovers
    // of the previous column. Only pointers are copied: the names still belong to the provider's
    // result.
    target = MYSQL_FIELD();
    if (!source)
        return;
    // Each layout puts its members at different offsets, so a wrong Version would read garbage.
    // 40100 has a layout of its own, 40000 to 40099 share one, and anything lower uses the oldest.
    if (Version >= 40101) {
        target = *static_cast<const MYSQL_FIELD *>(source);
    } else if (Version == 40100) {
        const auto &f = *static_cast<const MYSQL_FIELD_410 *>(source);
        target.name = f.name;
        target.org_name = f.org_name;
        target.table = f.table;
        target.org_table = f.org_table;
        target.db = f.db;
        target.def = f.def;
        target.length = f.length;
        target.max_length = f.max_length;
        target.name_length = f.name_length;
        target.org_name_length = f.org_name_length;
        target.table_length = f.table_length;
        target.org_table_length = f.org_table_length;
        target.db_length = f.db_length;
        target.def_length = f.def_length;
        target.flags = f.flags;
        target.decimals = f.decimals;
        target.charsetnr = f.charsetnr;
        // The older layouts hold the type as an int; the column types end at 255, so the narrowing
        // keeps them intact.
        target.type = std::uint8_t(f.type);
    } else if (Version >= 40000) {
        // The 4.0 record's db is not taken.
        const auto &f = *static_cast<const MYSQL_FIELD_400 *>(source);
        target.name = f.name;
        target.table = f.table;
        target.org_table = f.org_table;
        target.def = f.def;
        target.length = f.length;
        target.max_length = f.max_length;
        target.flags = f.flags;
        target.decimals = f.decimals;
        target.type = std::uint8_t(f.type);
    } else {
        const auto &f = *static_cast<const MYSQL_FIELD_323 *>(source);
        target.name = f.name;
        target.table = f.table;
        target.def = f.def;
        target.length = f.length;
        target.max_length = f.max_length;
        target.flags = f.flags;
        target.decimals = f.decimals;
        target.type = std::uint8_t(f.type);
    }
}

void TMySQLLibrary::RegisterClient(TMySQLConnection *connection)
{
    Clients.push_back(connection);
}

void TMySQLLibrary::UnRegisterClient(TMySQLConnection *connection)
{
    // Removes every entry of this connection, so one call is enough even if it was registered
    // twice.
    std::erase(Clients, connection);
}

QString TMySQLLibrary::GetClientInfo() const
{
    return mysql_get_client_info ? CodePage::DecodeProviderText(mysql_get_client_info()) : QString();
}

void TMySQLLibrary::SetTimeoutOption(MYSQL *handle, int option, unsigned int seconds) const
{
    if (mysql_options) {
        // The text lives only until this block ends, so the provider has to read it during the
        // call. Without a mysql_options entry the timeout is silently not set.
        const QByteArray text = QByteArray::number(seconds);
        mysql_options(handle, option, text.constData());
    }
}

bool TMySQLLibrary::RequireTLS(MYSQL *) const
{
    return false;
}

// The built-in client knows no plugin that reveals the password, and the tunnel's relay logs
// in on its own side: nothing to restrict.
bool TMySQLLibrary::RestrictAuthentication(MYSQL *) const
{
    return true;
}

int ParseVersionText(const QString &versionText)
{
    QString text = versionText;
    // MariaDB greets as "5.5.5-10.11.19-MariaDB" so that old clients accept it.
    if (text.startsWith(QLatin1String("5.5.5-")) && text.size() > 6 && text.at(6).isDigit())
        text = text.mid(6);

    // A text without a dot yields 0, not an error. "5.5.5-10.11.19-MariaDB" arrives here as
    // "10.11.19-MariaDB" and gives 100000 + 1100 + 19 = 101119.
    const qsizetype firstDot = text.indexOf(QLatin1Char('.'));
    if (firstDot < 0)
        return 0;
    int version = ParseDecimal(text.left(firstDot), versionText) * 10000;
    const QString rest = text.mid(firstDot + 1);
    const qsizetype secondDot = rest.indexOf(QLatin1Char('.'));
    // The second part counts only when another dot follows it, which is why "5.1" gives 50000.
    if (secondDot >= 0) {
        version += ParseDecimal(rest.left(secondDot), versionText) * 100;
        // The patch number ends at the first character that is not a digit, so a suffix such as
        // "-log" is ignored; with no digits at all it is 0.
        int patch = 0;
        for (qsizetype i = secondDot + 1; i < rest.size() && rest.at(i).isDigit(); ++i)
            patch = patch * 10 + rest.at(i).digitValue();
        version += patch;
    }
    return version;
}

std::shared_ptr<TMySQLLibrary> LoadMySQLLibrary(TMySQLConnection *connection,
                                                TMySQLLibraryType libraryType)
{
    auto &libraries = Libraries();
    for (auto it = libraries.rbegin(); it != libraries.rend(); ++it)
        if ((*it)->LibraryType == libraryType && (*it)->LibraryName == connection->LibraryName) {
            (*it)->RegisterClient(connection);
            return *it;
        }
    // Create may raise, and then nothing has been listed or registered. A table that is missing or
    // has no version is not listed either, so the next connect tries again.
    auto library = TMySQLLibrary::Create(libraryType, connection->LibraryName);
    if (!library || library->Version == 0)
        return nullptr;
    library->RegisterClient(connection);
    libraries.push_back(library);
    return library;
}

void FreeMySQLLibrary(TMySQLConnection *connection)
{
    const auto &bound = connection->Lib();
    if (!bound)
        return;
    // Must come before the count is taken, or the last connection would still count itself and the
    // table would stay listed.
    bound->UnRegisterClient(connection);
    if (bound->ClientCount() == 0)
        std::erase(Libraries(), bound);
}

// This is the live list: loading or freeing a library changes it, so don't do either while
// iterating.
const std::vector<std::shared_ptr<TMySQLLibrary>> &MySQLLibraries()
{
    return Libraries();
}

} // namespace vx
