#pragma once

// One declaration per settings section: a table of (value name, member, kind, default) that
// gives the section its defaults, its copy, and its values in the registry, the settings file
// and the XML files. What one store does differently for one value stays beside the table, in
// the section's own code, so the table never has to bend for it.

#include "settings/IniFile.h"
#include "settings/Registry.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx {

// Defined with the preferences (TColor, TFontStyles).
QString ColorToString(quint32 color);
std::optional<quint32> StringToColor(const QString &text);
QString FontStylesToStr(unsigned styles);
unsigned StrToFontStyles(const QString &text);

// A stored value that is there but is no value of its setting: where it is (a registry path or
// "section/key"), its text, and what it is not ("a number", "a colour").
using TSettingProblem = std::function<void(const QString &where, const QString &text, const QString &kind)>;

// The value types the stores hold.
enum class TSettingType { Bool, Int, String, Float };

// How a value of type T is held in the stores. Take gives nothing for a stored value that is no
// value of T; NotA names what it is not, for the report (empty: kept without a report).
template <typename T> struct TSettingCodec {
    TSettingType Type;
    std::function<QVariant(const T &)> Store;
    std::function<std::optional<T>(const QVariant &)> Take;
    std::function<QString(const T &)> XmlText;
    QString NotA;
};

// One value of a section.
template <typename Owner> struct TSetting {
    QString Name; // in the registry and the settings file
    TSettingType Type = TSettingType::Int;
    QString NotA;
    bool InRegistry = true;
    bool InFile = true;
    bool ReadFromFile = true;
    QString XmlPath; // empty: not in the XML
    std::function<QVariant(const Owner &)> Get;
    std::function<bool(Owner &, const QVariant &)> Set; // false: not taken, the value is kept
    std::function<void(Owner &)> Reset;
    std::function<void(Owner &, const Owner &)> Copy;
    std::function<QString(const Owner &)> XmlText;
    std::function<bool(const Owner &)> WrittenIf; // null: always written
    bool DeleteUnwritten = false;

    // The element path below the section's XML node, with the codec's text or one of its own.
    TSetting Xml(QStringView path) &&
    {
        XmlPath = path.toString();
        return std::move(*this);
    }
    TSetting Xml(QStringView path, std::function<QString(const Owner &)> text) &&
    {
        XmlPath = path.toString();
        XmlText = std::move(text);
        return std::move(*this);
    }
    // Written only when the condition holds; otherwise the stored value stays as it is.
    TSetting WrittenOnlyIf(std::function<bool(const Owner &)> condition) &&
    {
        WrittenIf = std::move(condition);
        return std::move(*this);
    }
    // Written only when the condition holds; otherwise the stored value is deleted.
    TSetting DeletedUnless(std::function<bool(const Owner &)> condition) &&
    {
        WrittenIf = std::move(condition);
        DeleteUnwritten = true;
        return std::move(*this);
    }
    TSetting RegistryOnly() &&
    {
        InFile = false;
        return std::move(*this);
    }
    // Written to the settings file for its other readers, never taken from it.
    TSetting NotReadFromFile() &&
    {
        ReadFromFile = false;
        return std::move(*this);
    }
    TSetting FileOnly() &&
    {
        InRegistry = false;
        return std::move(*this);
    }
};

namespace setting {

inline TSettingCodec<bool> BoolCodec()
{
    return {TSettingType::Bool, [](const bool &v) { return QVariant(v); },
            [](const QVariant &v) { return std::optional<bool>(v.toBool()); },
            [](const bool &v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }, {}};
}

inline TSettingCodec<int> IntCodec()
{
    return {TSettingType::Int, [](const int &v) { return QVariant(v); },
            [](const QVariant &v) { return std::optional<int>(v.toInt()); },
            [](const int &v) { return QString::number(v); }, {}};
}

inline TSettingCodec<QString> StringCodec()
{
    return {TSettingType::String, [](const QString &v) { return QVariant(v); },
            [](const QVariant &v) { return std::optional<QString>(v.toString()); },
            [](const QString &v) { return v; }, {}};
}

inline TSettingCodec<double> FloatCodec()
{
    return {TSettingType::Float, [](const double &v) { return QVariant(v); },
            [](const QVariant &v) { return std::optional<double>(v.toDouble()); },
            // Always a decimal point, whatever the locale of the moment.
            [](const double &v) { return QString::number(v, 'g', 15); }, {}};
}

// An enumeration or option set kept as a number.
template <typename T> TSettingCodec<T> IntCoded(int (*toInt)(T), T (*fromInt)(int))
{
    return {TSettingType::Int, [toInt](const T &v) { return QVariant(toInt(v)); },
            [fromInt](const QVariant &v) { return std::optional<T>(fromInt(v.toInt())); },
            [toInt](const T &v) { return QString::number(toInt(v)); }, {}};
}

// A value kept as a text; fromText gives nothing for a text it does not know.
template <typename T>
TSettingCodec<T> TextCoded(std::function<QString(const T &)> toText,
                           std::function<std::optional<T>(const QString &)> fromText, const QString &notA = {})
{
    return {TSettingType::String, [toText](const T &v) { return QVariant(toText(v)); },
            [fromText](const QVariant &v) { return fromText(v.toString()); }, toText, notA};
}

inline TSettingCodec<quint32> ColorCodec()
{
    return TextCoded<quint32>([](const quint32 &v) { return ColorToString(v); },
                              [](const QString &text) { return StringToColor(text); }, QStringLiteral("a colour"));
}

inline TSettingCodec<unsigned> FontStylesCodec()
{
    return TextCoded<unsigned>([](const unsigned &v) { return FontStylesToStr(v); },
                               [](const QString &text) { return std::optional<unsigned>(StrToFontStyles(text)); });
}

// A value reached through the owner's own get and set functions.
template <typename Owner, typename T>
TSetting<Owner> Property(QStringView name, std::function<T(const Owner &)> get,
                         std::function<void(Owner &, const T &)> set, T defaultValue, const TSettingCodec<T> &codec)
{
    TSetting<Owner> s;
    s.Name = name.toString();
    s.Type = codec.Type;
    s.NotA = codec.NotA;
    s.Get = [get, store = codec.Store](const Owner &o) { return store(get(o)); };
    s.Set = [set, take = codec.Take](Owner &o, const QVariant &v) {
        const std::optional<T> value = take(v);
        if (value)
            set(o, *value);
        return value.has_value();
    };
    s.Reset = [set, defaultValue](Owner &o) { set(o, defaultValue); };
    s.Copy = [get, set](Owner &o, const Owner &other) { set(o, get(other)); };
    s.XmlText = [get, xml = codec.XmlText](const Owner &o) { return xml(get(o)); };
    return s;
}

template <typename Owner, typename T>
TSetting<Owner> Member(QStringView name, T Owner::*member, T defaultValue, const TSettingCodec<T> &codec)
{
    return Property<Owner, T>(
        name, [member](const Owner &o) { return o.*member; }, [member](Owner &o, const T &v) { o.*member = v; },
        std::move(defaultValue), codec);
}

template <typename Owner> TSetting<Owner> Bool(QStringView name, bool Owner::*member, bool defaultValue)
{
    return Member(name, member, defaultValue, BoolCodec());
}

template <typename Owner> TSetting<Owner> Int(QStringView name, int Owner::*member, int defaultValue)
{
    return Member(name, member, defaultValue, IntCodec());
}

template <typename Owner>
TSetting<Owner> String(QStringView name, QString Owner::*member, const QString &defaultValue = {})
{
    return Member(name, member, defaultValue, StringCodec());
}

template <typename Owner> TSetting<Owner> Color(QStringView name, quint32 Owner::*member, quint32 defaultValue)
{
    return Member(name, member, defaultValue, ColorCodec());
}

template <typename Owner> TSetting<Owner> FontStyles(QStringView name, unsigned Owner::*member, unsigned defaultValue)
{
    return Member(name, member, defaultValue, FontStylesCodec());
}

// A value of a part of the owner (a font, a highlighter attribute), under the name prefix + its
// own name; the part's default is given whole, as the owner's parts differ in their defaults.
// The part's default is given by the owner being reset: one only the running program knows.
template <typename Owner, typename Part>
TSetting<Owner> Within(Part Owner::*part, QStringView prefix, const TSetting<Part> &s,
                       std::type_identity_t<std::function<Part(const Owner &)>> defaultPart)
{
    TSetting<Owner> o;
    o.Name = prefix.toString() + s.Name;
    o.Type = s.Type;
    o.NotA = s.NotA;
    o.InRegistry = s.InRegistry;
    o.InFile = s.InFile;
    o.ReadFromFile = s.ReadFromFile;
    o.XmlPath = s.XmlPath;
    o.DeleteUnwritten = s.DeleteUnwritten;
    o.Get = [part, get = s.Get](const Owner &owner) { return get(owner.*part); };
    o.Set = [part, set = s.Set](Owner &owner, const QVariant &v) { return set(owner.*part, v); };
    o.Reset = [part, copy = s.Copy, defaultPart](Owner &owner) { copy(owner.*part, defaultPart(owner)); };
    o.Copy = [part, copy = s.Copy](Owner &owner, const Owner &other) { copy(owner.*part, other.*part); };
    o.XmlText = [part, xml = s.XmlText](const Owner &owner) { return xml(owner.*part); };
    if (s.WrittenIf)
        o.WrittenIf = [part, written = s.WrittenIf](const Owner &owner) { return written(owner.*part); };
    return o;
}

template <typename Owner, typename Part>
TSetting<Owner> Within(Part Owner::*part, QStringView prefix, const TSetting<Part> &s, const Part &defaultPart)
{
    return Within<Owner, Part>(part, prefix, s, [defaultPart](const Owner &) { return defaultPart; });
}

} // namespace setting

template <typename Owner> class TSettingsTable {
public:
    using Setting = TSetting<Owner>;

    // Settings and lists of settings, in the order they are written.
    template <typename... Parts> explicit TSettingsTable(Parts &&...parts) { (Add(std::forward<Parts>(parts)), ...); }

    // The settings of a part (a font, an attribute) under a name prefix.
    template <typename Part>
    static std::vector<Setting> Within(Part Owner::*part, QStringView prefix, const TSettingsTable<Part> &table,
                                       const Part &defaultPart)
    {
        return Within<Part>(part, prefix, table, [defaultPart](const Owner &) { return defaultPart; });
    }
    // With the default the owner gives when it is reset.
    template <typename Part>
    static std::vector<Setting> Within(Part Owner::*part, QStringView prefix, const TSettingsTable<Part> &table,
                                       std::type_identity_t<std::function<Part(const Owner &)>> defaultPart)
    {
        std::vector<Setting> result;
        for (const TSetting<Part> &s : table.Settings())
            result.push_back(setting::Within<Owner, Part>(part, prefix, s, defaultPart));
        return result;
    }

    const std::vector<Setting> &Settings() const { return settings_; }

    void Reset(Owner &owner) const
    {
        for (const Setting &s : settings_)
            s.Reset(owner);
    }

    void Assign(Owner &owner, const Owner &other) const
    {
        for (const Setting &s : settings_)
            s.Copy(owner, other);
    }

    // On the registry's current key: values are read only when present; a value of another type
    // is skipped and reported by the registry, a text that is no value of its setting by problem.
    void Load(Owner &owner, const Registry &registry, const TSettingProblem &problem = {}) const
    {
        for (const Setting &s : settings_) {
            if (!s.InRegistry)
                continue;
            std::optional<QVariant> value;
            switch (s.Type) {
            case TSettingType::Bool: value = Lift(registry.ReadBoolIfPresent(s.Name)); break;
            case TSettingType::Int: value = Lift(registry.ReadIntegerIfPresent(s.Name)); break;
            case TSettingType::String: value = Lift(registry.ReadStringIfPresent(s.Name)); break;
            case TSettingType::Float: value = Lift(registry.ReadFloatIfPresent(s.Name)); break;
            }
            if (value && !s.Set(owner, *value) && problem && !s.NotA.isEmpty())
                problem(registry.CurrentPath() + u'\\' + s.Name, value->toString(), s.NotA);
        }
    }

    // The same on the key of that path, when it exists; the registry's current key is closed after.
    void LoadKey(Owner &owner, Registry &registry, const QString &key, const TSettingProblem &problem = {}) const
    {
        if (registry.OpenKey(key, false))
            Load(owner, registry, problem);
        registry.CloseKey();
    }

    // On the key of that path, made when missing.
    void SaveKey(const Owner &owner, Registry &registry, const QString &key) const
    {
        if (registry.OpenKey(key, true))
            Save(owner, registry);
        registry.CloseKey();
    }

    void Save(const Owner &owner, Registry &registry) const
    {
        for (const Setting &s : settings_) {
            if (!s.InRegistry)
                continue;
            if (s.WrittenIf && !s.WrittenIf(owner)) {
                if (s.DeleteUnwritten)
                    registry.DeleteValue(s.Name);
                continue;
            }
            const QVariant value = s.Get(owner);
            switch (s.Type) {
            case TSettingType::Bool: registry.WriteBool(s.Name, value.toBool()); break;
            case TSettingType::Int: registry.WriteInteger(s.Name, value.toInt()); break;
            case TSettingType::String: registry.WriteString(s.Name, value.toString()); break;
            case TSettingType::Float: registry.WriteFloat(s.Name, value.toDouble()); break;
            }
        }
    }

    // From a settings-file section: values are read only when present; an empty number is no
    // value; a number or text that is no value of its setting is kept and told to problem.
    void Load(Owner &owner, const IniFile &file, const QString &section, const TSettingProblem &problem = {}) const
    {
        for (const Setting &s : settings_) {
            if (!s.InFile || !s.ReadFromFile || !file.ValueExists(section, s.Name))
                continue;
            const QString text = file.ReadString(section, s.Name, QString());
            const auto report = [&](const QString &notA) {
                if (problem && !notA.isEmpty())
                    problem(section + u'/' + s.Name, text, notA);
            };
            QVariant value;
            if (s.Type == TSettingType::Bool || s.Type == TSettingType::Int) {
                if (text.trimmed().isEmpty())
                    continue;
                // The reader gives its default for text that is no number: two defaults tell it apart.
                const int number = file.ReadInteger(section, s.Name, 0);
                if (number == 0 && file.ReadInteger(section, s.Name, 1) == 1) {
                    report(QStringLiteral("a number"));
                    continue;
                }
                value = s.Type == TSettingType::Bool ? QVariant(number != 0) : QVariant(number);
            } else if (s.Type == TSettingType::Float) {
                bool ok = false;
                const double number = text.trimmed().toDouble(&ok);
                if (!ok) {
                    report(QStringLiteral("a number"));
                    continue;
                }
                value = number;
            } else {
                value = text;
            }
            if (!s.Set(owner, value))
                report(s.NotA);
        }
    }

    void Save(const Owner &owner, IniFile &file, const QString &section) const
    {
        for (const Setting &s : settings_) {
            if (!s.InFile)
                continue;
            if (s.WrittenIf && !s.WrittenIf(owner)) {
                if (s.DeleteUnwritten)
                    file.DeleteKey(section, s.Name);
                continue;
            }
            const QVariant value = s.Get(owner);
            switch (s.Type) {
            case TSettingType::Bool: file.WriteBool(section, s.Name, value.toBool()); break;
            case TSettingType::Int: file.WriteInteger(section, s.Name, value.toInt()); break;
            case TSettingType::String: file.WriteString(section, s.Name, value.toString()); break;
            case TSettingType::Float:
                file.WriteString(section, s.Name, QString::number(value.toDouble(), 'g', 15));
                break;
            }
        }
    }

    // setText(path, text) for each setting with an XML path that is written.
    template <typename SetText> void SaveToXML(const Owner &owner, SetText &&setText) const
    {
        for (const Setting &s : settings_)
            if (!s.XmlPath.isEmpty() && (!s.WrittenIf || s.WrittenIf(owner)))
                setText(s.XmlPath, s.XmlText(owner));
    }

private:
    template <typename T> static std::optional<QVariant> Lift(const std::optional<T> &value)
    {
        return value ? std::optional<QVariant>(QVariant::fromValue(*value)) : std::nullopt;
    }
    void Add(Setting s) { settings_.push_back(std::move(s)); }
    void Add(std::vector<Setting> list)
    {
        for (Setting &s : list)
            settings_.push_back(std::move(s));
    }

    std::vector<Setting> settings_;
};

} // namespace vx
