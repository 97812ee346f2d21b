/*
 * Turns a filter text into a node tree once, in the constructor, and evaluates that tree for a
 * record through the caller's lookup. The sort and locate functions need no filter object: they
 * bring their arguments to the evaluator's Val form and let CompareVals decide, the sort after a
 * faster path that reads the variants directly. Where CompareVals has no answer, the sort takes
 * the values as equal and the locate as no match.
 */
#include "access/LocalFilter.h"

#include "access/localfilter/Parser.h"

#include <utility>

namespace vx {

using namespace localfilter;

struct TLocalFilter::TImpl {
    NodePtr Root;
    QStringList Fields;
    TFilterOptions Options;
};

TLocalFilter::TLocalFilter(const QString &expression, TFilterOptions options) : Impl(std::make_unique<TImpl>())
{
    TParsed parsed = ParseFilter(expression, options);
    Impl->Root = std::move(parsed.Root);
    Impl->Fields = std::move(parsed.Fields);
    Impl->Options = options;
}

// Defaulted here because TImpl is complete only at this point. A moved-from filter has no Impl, so
// it may only be destroyed or assigned to.
TLocalFilter::~TLocalFilter() = default;
TLocalFilter::TLocalFilter(TLocalFilter &&) noexcept = default;
TLocalFilter &TLocalFilter::operator=(TLocalFilter &&) noexcept = default;

QStringList TLocalFilter::FieldNames() const { return Impl->Fields; }

bool TLocalFilter::Matches(const TLocalFieldLookup &lookup) const
{
    const Val v = Impl->Root->Eval(Ctx{lookup, Impl->Options.CaseInsensitive});
    if (v.K == VK::Null || v.K == VK::Error)
        return false;
    return Truth(v).value_or(false);
}

namespace {

// Kinds that do not compare with each other keep to this order in a sort.
int SortRank(VK k)
{
    if (IsNumeric(k))
        return 0;
    if (IsMoment(k))
        return 1;
    switch (k) {
    case VK::Time: return 2;
    case VK::Text: return 3;
    case VK::Bytes: return 4;
    default: return 5;
    }
}

// Points into the variant without converting it. Null when the variant holds another type than the
// kind suggests, which sends the comparison on to the general path.
template <typename T> const T *Stored(const QVariant &v, QMetaType::Type type)
{
    return v.typeId() == type ? static_cast<const T *>(v.constData()) : nullptr;
}

} // namespace

int CompareLocalValues(const TLocalValue &a, const TLocalValue &b)
{
    const bool aNull = !a.Value.isValid(), bNull = !b.Value.isValid();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // The common cases straight from the variants, without copies.
    if (a.Kind == b.Kind) {
        switch (a.Kind) {
        case TLocalValueKind::Text: {
            const auto *x = Stored<QString>(a.Value, QMetaType::QString);
            const auto *y = Stored<QString>(b.Value, QMetaType::QString);
            if (x && y)
                return CompareTexts(*x, *y, false);
            break;
        }
        case TLocalValueKind::Integer:
        case TLocalValueKind::Time: {
            const auto *x = Stored<qlonglong>(a.Value, QMetaType::LongLong);
            const auto *y = Stored<qlonglong>(b.Value, QMetaType::LongLong);
            if (x && y)
                return Order(*x, *y);
            break;
        }
        case TLocalValueKind::Float: {
            const auto *x = Stored<double>(a.Value, QMetaType::Double);
            const auto *y = Stored<double>(b.Value, QMetaType::Double);
            if (x && y)
                return CompareDoubles(*x, *y);
            break;
        }
        default: break;
        }
    }
    const Val x = FromLocal(a), y = FromLocal(b);
    const int rx = SortRank(x.K), ry = SortRank(y.K);
    // An Integer 7 against a Text '3' is rank 0 against rank 3, so the number sorts first whatever
    // the values are.
    if (rx != ry)
        return Order(rx, ry);
    // Rank 5 gathers the kinds that have no order of their own; they tie.
    if (rx == 5)
        return 0;
    return CompareVals(x, y, false, false).value_or(0);
}

bool LocateMatches(const TLocalValue &recordValue, const QVariant &searched, TLocateOptions options)
{
    const Val value = FromLocal(recordValue);
    const Val key = FromVariant(searched);
    if (value.K == VK::Null || value.K == VK::Error || key.K == VK::Null)
        return false;
    if (options.CaseInsensitive || options.PartialKey) {
        const QString text = TextOf(value), keyText = TextOf(key);
        const Qt::CaseSensitivity cs = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With PartialKey the key 'mit' is found in 'Smith'; without it the whole texts must
        // agree.
        return options.PartialKey ? text.contains(keyText, cs) : text.compare(keyText, cs) == 0;
    }
    const auto r = CompareVals(value, key, false, true);
    return r && *r == 0;
}

} // namespace vx
