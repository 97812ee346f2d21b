#include "model/FieldTypes.h"

#include "model/AsciiCase.h"
#include "model/Connection.h"
#include "model/Variables.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vx {

namespace {

constexpr std::array<const char *, 36> Captions = {
    "Bit",       "TinyInt",    "SmallInt", "MediumInt",  "Int",        "BigInt",     "Float",
    "Double",    "Decimal",    "Date",     "DateTime",   "TimeStamp",  "Time",       "Year",
    "Char",      "VarChar",    "Binary",   "VarBinary",  "TinyText",   "Text",       "MediumText",
    "LongText",  "TinyBlob",   "Blob",     "MediumBlob", "LongBlob",   "Enum",       "Set",
    "Geometry",  "Point",      "LineString", "Polygon",  "MultiPoint", "MultiLineString",
    "MultiPolygon", "GeometryCollection"};

} // namespace

TCFieldTypes::TCFieldTypes(TCConnection *connection) : connection_(connection)
{
    for (size_t i = 0; i < Captions.size(); ++i)
        Add(TCMySQLFieldType(i), QString::fromLatin1(Captions[i]));
}

void TCFieldTypes::Add(TCMySQLFieldType type, const QString &caption)
{
    types_.push_back(std::make_unique<TCFieldType>(this, caption, type));
}

QString TCFieldTypes::Caption(TCMySQLFieldType type)
{
    return size_t(type) < Captions.size() ? QString::fromLatin1(Captions[type]) : QString();
}

bool TCFieldTypes::TypeByName(QStringView name, TCMySQLFieldType &type)
{
    // Looked up for every column read: only the names of that length are compared.
    constexpr size_t Longest = 18;
    static_assert(std::ranges::all_of(Captions, [](const char *c) { return std::char_traits<char>::length(c) <= Longest; }));
    struct Entry {
        QLatin1String Name;
        TCMySQLFieldType Type;
    };
    static const std::array<std::vector<Entry>, Longest + 1> byLength = [] {
        std::array<std::vector<Entry>, Longest + 1> table;
        for (size_t i = 0; i < Captions.size(); ++i) {
            const QLatin1String caption(Captions[i]);
            table[size_t(caption.size())].push_back({caption, TCMySQLFieldType(i)});
        }
        return table;
    }();
    if (name.isEmpty() || size_t(name.size()) > Longest)
        return false;
    // Most names of a length differ in their first letter already.
    const char16_t first = name.front().unicode() | 0x20;
    for (const Entry &entry : byLength[size_t(name.size())])
        if ((entry.Name.front().unicode() | 0x20) == first && AsciiEqualsIgnoringCase(name, entry.Name)) {
            type = entry.Type;
            return true;
        }
    return false;
}

TCFieldType *TCFieldTypes::FieldTypeByName(const QString &name) const
{
    TCMySQLFieldType type;
    return TypeByName(name, type) ? types_[type].get() : nullptr;
}

TCFieldType *TCFieldTypes::FieldTypeByType(TCMySQLFieldType type) const
{
    return size_t(type) < types_.size() ? types_[type].get() : nullptr;
}

bool TCFieldTypes::IsSupported(const QString &engine, TCMySQLFieldType type) const
{
    const int version = connection_ ? connection_->ServerVersion : 0;
    if (type == mfBit)
        return (version > 50002 && (engine == u"MyISAM" || engine == u"Aria"))
            || (version > 50004 && (engine == u"MEMORY" || engine == u"InnoDB" || engine == u"BDB"));
    if (type == mfBinary || type == mfVarBinary)
        return version > 40111;
    if (IsGeometryType(type)) {
        TCVariable *geometry = connection_ ? connection_->VariableByName(QStringLiteral("have_geometry")) : nullptr;
        if (!geometry || geometry->Value.toUpper() != u"YES")
            return false;
        if (engine == u"MyISAM" || engine == u"Aria")
            return true;
        return version >= 50016
            && (engine == u"InnoDB" || engine == u"NDB" || engine == u"BDB" || engine == u"ARCHIVE");
    }
    return true;
}

TCMySQLFieldType TCFieldTypes::SupportedType(const QString &engine, TCMySQLFieldType type) const
{
    if (IsSupported(engine, type))
        return type;
    if (type == mfBit)
        return mfTinyInt;
    if (IsGeometryType(type))
        return mfBlob;
    return type;
}

} // namespace vx
