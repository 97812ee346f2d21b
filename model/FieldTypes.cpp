/*
 * Keeps the table of known column types and answers which of them a storage engine takes. One
 * caption array feeds everything: the constructor makes an object per caption, and TypeByName
 * searches lookup tables the compiler builds from the same array. A type's code is its position in
 * that array, so names, codes and objects convert into each other by plain indexing. IsSupported
 * decides by engine and server version, and SupportedType builds on it to choose a replacement.
 */
#include "model/FieldTypes.h"

#include "model/Connection.h"
#include "model/Variables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vx {

namespace {

// The order must follow the codes of TCMySQLFieldType, since positions are cast to codes and back.
// A caption moved or inserted out of step would rename every type behind it.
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
    // A code beyond the array, such as mfOther, gets an empty caption.
    return size_t(type) < Captions.size() ? QString::fromLatin1(Captions[type]) : QString();
}

bool TCFieldTypes::TypeByName(QStringView name, TCMySQLFieldType &type)
{
    // Looked up for every column read: only the names of that length and first letter are
    // compared (at most a few), with their small letters taken once.
    constexpr size_t Longest = 18, Alike = 4, Room = 20; // Room: Longest in steps of four
    // A longer caption stops the build here; Longest and Room then have to grow together.
    static_assert(std::ranges::all_of(Captions, [](const char *c) { return std::char_traits<char>::length(c) <= Longest; }));
    using Candidates = std::array<std::int8_t, Alike>;
    static constexpr auto small = [] {
        std::array<std::array<char16_t, Room>, Captions.size()> names{};
        for (size_t i = 0; i < Captions.size(); ++i)
            for (size_t c = 0; Captions[i][c]; ++c)
                names[i][c] = char16_t(Captions[i][c] | 0x20); // type names are letters only
        return names;
    }();
    // Indexed by length, then first letter; each cell lists the matching codes from the front,
    // with -1 in the unused places. Length 4 and "t" hold 12 (Time) and 19 (Text), then -1 twice.
    static constexpr auto byLengthAndLetter = [] {
        std::array<std::array<Candidates, 26>, Longest + 1> table{};
        for (auto &byLetter : table)
            for (Candidates &candidates : byLetter)
                candidates.fill(-1);
        for (size_t i = 0; i < Captions.size(); ++i) {
            Candidates &candidates =
                table[std::char_traits<char>::length(Captions[i])][size_t((Captions[i][0] | 0x20) - 'a')];
            size_t free = 0;
            while (candidates[free] >= 0)
                ++free; // more than Alike alike names would not compile
            candidates[free] = std::int8_t(i);
        }
        return table;
    }();
    const qsizetype size = name.size();
    // Must precede the table access: the length is used as an index, and an empty name has no
    // first character.
    if (size == 0 || size_t(size) > Longest)
        return false;
    // c | 0x20 is a small letter only for a letter of either case, so four characters are
    // compared at once with the bit set in each.
    const char16_t *chars = name.utf16();
    const char16_t first = chars[0] | 0x20;
    if (first < u'a' || first > u'z')
        return false;
    for (const std::int8_t i : byLengthAndLetter[size_t(size)][size_t(first - u'a')]) {
        // Cells are filled from the front, so the first -1 ends the candidates.
        if (i < 0)
            break;
        const char16_t *candidate = small[size_t(i)].data();
        // Pieces of four (or two) characters, the last one overlapping the one before.
        const auto same = [&](qsizetype c, auto piece) {
            decltype(piece) read, known;
            std::memcpy(&read, chars + c, sizeof read);
            std::memcpy(&known, candidate + c, sizeof known);
            // The cast cuts the mask to the piece's width, leaving 0x00200020 for two characters.
            return (read | decltype(piece)(0x0020002000200020ULL)) == known;
        };
        bool found = true;
        if (size >= 4) {
            // For the seven letters of "TinyInt" the loop compares characters 0 to 3 and the last
            // piece 3 to 6. The overlap avoids reading past the end of the name.
            for (qsizetype c = 0; found && c + 4 < size; c += 4)
                found = same(c, std::uint64_t());
            found = found && same(size - 4, std::uint64_t());
        } else {
            // Three letters, as in "Int", are compared as 0 to 1 and 1 to 2; a single one by
            // itself.
            found = size < 2 ? (chars[0] | 0x20) == candidate[0]
                             : same(0, std::uint32_t()) && same(size - 2, std::uint32_t());
        }
        if (found) {
            type = TCMySQLFieldType(i);
            return true;
        }
    }
    return false;
}

TCFieldType *TCFieldTypes::FieldTypeByName(const QString &name) const
{
    // Left unset when the name is unknown, so it is read only after TypeByName returned true.
    TCMySQLFieldType type;
    return TypeByName(name, type) ? types_[type].get() : nullptr;
}

TCFieldType *TCFieldTypes::FieldTypeByType(TCMySQLFieldType type) const
{
    return size_t(type) < types_.size() ? types_[type].get() : nullptr;
}

bool TCFieldTypes::IsSupported(const QString &engine, TCMySQLFieldType type) const
{
    // Without a connection the version counts as 0, which refuses BIT, the binary types and the
    // geometry types and allows the rest.
    const int version = connection_ ? connection_->ServerVersion : 0;
    if (type == mfBit)
        return (version > 50002 && (engine == u"MyISAM" || engine == u"Aria"))
            || (version > 50004 && (engine == u"MEMORY" || engine == u"InnoDB" || engine == u"BDB"));
    if (type == mfBinary || type == mfVarBinary)
        return version > 40111;
    if (IsGeometryType(type)) {
        TCVariable *geometry = connection_ ? connection_->VariableByName(QStringLiteral("have_geometry")) : nullptr;
        // A missing variable counts as no geometry support, whatever the engine.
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
    // A refused type without a replacement, such as BINARY on an old server, comes back unchanged,
    // so the result is not proof of support.
    return type;
}

} // namespace vx
