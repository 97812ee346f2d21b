#include "model/FieldTypes.h"

#include "model/AsciiCase.h"
#include "model/Connection.h"
#include "model/Variables.h"

#include <array>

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
    static const std::array<QLatin1String, Captions.size()> names = [] {
        std::array<QLatin1String, Captions.size()> latin;
        for (size_t i = 0; i < Captions.size(); ++i)
            latin[i] = QLatin1String(Captions[i]);
        return latin;
    }();
    for (size_t i = 0; i < names.size(); ++i)
        if (AsciiEqualsIgnoringCase(name, names[i])) {
            type = TCMySQLFieldType(i);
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
