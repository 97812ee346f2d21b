/*
 * Compiles a LIKE mask into a list of items once, then tests texts against that list. The
 * constructor reads the mask from left to right and has ReadSet take bracket sets apart; these go
 * into Sets, and the item keeps only an index. Matches walks items and text together, asking
 * ItemMatches about one character at a time. Case is ignored throughout: plain characters are
 * compared folded, sets are tried in lower and upper case as well.
 */
#pragma once

// LIKE masks of the filter, compiled once.

#include "access/localfilter/Values.h"

#include <vector>

namespace vx::localfilter {

// LIKE masks, compiled once

inline QChar Fold(QChar c) { return QChar(char16_t(QChar::toCaseFolded(c.unicode()))); }

class TMask {
public:
    explicit TMask(QStringView mask)
    {
        for (qsizetype i = 0; i < mask.size(); ++i) {
            const QChar c = mask[i];
            if (c == u'*') {
                if (Items.empty() || Items.back().Kind != Item::Run) // ** is *
                    Items.push_back({Item::Run, {}, -1});
            } else if (c == u'?') {
                Items.push_back({Item::One, {}, -1});
            } else if (c == u'[' && ReadSet(mask, i)) {
                // ReadSet has just appended the set, so it is the last one, and has moved i onto
                // the ], which the loop then steps over.
                Items.push_back({Item::Set, {}, int(Sets.size()) - 1});
            } else {
                Items.push_back({Item::Char, Fold(c), -1});
            }
        }
    }

    // Returning to the last * is enough, since it can absorb whatever an earlier one would have
    // taken. Mask a*bc on abbc: the first b fits, c fails on the second b, so the * absorbs one
    // character and bc is tried again from there.
    bool Matches(QStringView text) const
    {
        // Greedy with one way back: to the last *, one character further each time.
        const size_t m = Items.size();
        size_t p = 0, star = SIZE_MAX;
        qsizetype t = 0, starText = 0;
        while (t < text.size()) {
            if (p < m && Items[p].Kind == Item::Run) {
                star = p++;
                starText = t;
            } else if (p < m && ItemMatches(Items[p], text[t])) {
                ++p;
                ++t;
            } else if (star != SIZE_MAX) {
                p = star + 1;
                t = ++starText;
            } else {
                return false;
            }
        }
        while (p < m && Items[p].Kind == Item::Run)
            ++p;
        return p == m;
    }

private:
    struct Item {
        enum Kinds : quint8 { Char, One, Run, Set } Kind;
        QChar C;
        int SetIndex;
    };
    struct CharSet {
        bool Negated = false;
        std::vector<std::pair<QChar, QChar>> Ranges;
    };

    // [abc], [a-z], [!a-z] or [^a-z]; a [ without its ] is a plain character.
    bool ReadSet(QStringView mask, qsizetype &i)
    {
        qsizetype j = i + 1;
        CharSet set;
        if (j < mask.size() && (mask[j] == u'!' || mask[j] == u'^')) {
            set.Negated = true;
            ++j;
        }
        // The search starts after a negation sign, so [] is a set that matches no character and
        // [!] one that matches any.
        const qsizetype close = mask.indexOf(u']', j);
        if (close < 0)
            return false;
        for (; j < close; ++j) {
            // A - right before the ] is a plain character: [a-] holds a and -.
            if (j + 2 < close && mask[j + 1] == u'-') {
                set.Ranges.emplace_back(mask[j], mask[j + 2]);
                j += 2;
            } else {
                set.Ranges.emplace_back(mask[j], mask[j]);
            }
        }
        Sets.push_back(std::move(set));
        i = close;
        return true;
    }

    bool ItemMatches(const Item &item, QChar c) const
    {
        switch (item.Kind) {
        case Item::Char: return item.C == c || item.C == Fold(c);
        case Item::One: return true;
        case Item::Set: {
            const CharSet &set = Sets[size_t(item.SetIndex)];
            const std::array<QChar, 3> forms{c, c.toLower(), c.toUpper()};
            bool in = false;
            for (const auto &[low, high] : set.Ranges)
                for (const QChar f : forms)
                    in = in || (f >= low && f <= high);
            return in != set.Negated;
        }
        case Item::Run: break;
        }
        return false;
    }

    std::vector<Item> Items;
    std::vector<CharSet> Sets;
};

} // namespace vx::localfilter
