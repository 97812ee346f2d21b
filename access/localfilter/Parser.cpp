/*
 * Turns the text of a filter into a tree of nodes in a single left-to-right pass. ParseFilter
 * builds a Parser on the expression, calls ParseAll once and then moves out the tree and the list
 * of field names gathered on the way. Each grammar method looks at the current token Cur, consumes
 * what belongs to it through Next, and leaves Cur on the first token it did not use. The methods
 * call each other from the loosest binding to the tightest: OR, AND, NOT, comparison, sums,
 * products, sign, primary. Errors leave as EDatabaseError through Fail, so a caller gets a
 * complete tree or an exception.
 */
#include "access/localfilter/Parser.h"

#include "access/Errors.h"

#include <utility>

namespace vx::localfilter {

namespace {

// Parser: recursive descent, one token ahead

enum class Tok {
    End,
    Ident,
    Quoted,
    String,
    Number,
    LParen,
    RParen,
    Comma,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash
};

// For Quoted and String tokens Text is the content without its quotes and with doubled closers
// reduced to one, so it can be shorter than the source it came from. Pos is the index in the
// source where the token starts, counted from 0.
struct Token {
    Tok Kind = Tok::End;
    QString Text;
    qsizetype Pos = 0;
};

// Words that cannot stand as a bare field name. ParsePrimary takes NULL, TRUE and FALSE as
// constants before it looks here; a field with one of these names has to be quoted, as in [like].
const char *const Reserved[] = {"AND", "OR", "NOT", "LIKE", "IN", "IS", "NULL", "MOD", "TRUE", "FALSE"};
// Looked up only after a name is not found in Functions, to give a clearer message than "unknown
// function".
const char *const Aggregates[] = {"SUM", "MIN", "MAX", "AVG", "COUNT"};

class Parser {
public:
    // Reads the first token at once, because every parse method expects Cur to be filled. A bad
    // first character therefore throws from the constructor.
    Parser(const QString &source, TFilterOptions options) : Src(source), Options(options) { Next(); }

    NodePtr ParseAll()
    {
        if (Cur.Kind == Tok::End)
            Fail(QStringLiteral("the expression is empty"), Cur.Pos);
        NodePtr root = ParseOr();
        // ParseOr stops at the first token it cannot use. In "a = 1 b" that is b, and without this
        // test the rest of the text would be dropped silently.
        if (Cur.Kind != Tok::End)
            Unexpected();
        return root;
    }

    QStringList Fields;

private:
    // Far more than any filter a person writes, and far below what the stack holds in the
    // parse, the evaluation and the destruction of the tree, which all recurse once per level.
    static constexpr int MaxDepth = 256;

    // One level of parentheses, function call, NOT or sign.
    class Nesting {
    public:
        // Counts the level before testing it, so 256 open levels pass and the 257th fails. Every
        // method that can recurse without limit must hold one of these for as long as the
        // recursion lasts. Chains such as a AND b AND c are read in loops and need none.
        explicit Nesting(Parser &parser) : P(parser)
        {
            if (++P.Depth > MaxDepth)
                P.Fail(QStringLiteral("the expression is nested too deeply (more than %1 levels)").arg(MaxDepth),
                       P.Cur.Pos);
        }
        ~Nesting() { --P.Depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &P;
    };

    [[noreturn]] void Fail(const QString &what, qsizetype pos) const
    {
        // The three texts go in through one arg call, so a "%1" inside the filter itself, as in a
        // LIKE pattern, is not taken for a placeholder. Positions are shown counted from 1.
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3")
                                 .arg(Src, what, QString::number(pos + 1)));
    }
    [[noreturn]] void Unexpected() const
    {
        if (Cur.Kind == Tok::End)
            Fail(QStringLiteral("unexpected end of the expression"), Cur.Pos);
        // An empty literal '' has an empty Text, so at least one source character is shown.
        Fail(QStringLiteral("unexpected \"%1\"").arg(Src.mid(Cur.Pos, std::max<qsizetype>(1, Cur.Text.size()))),
             Cur.Pos);
    }

    // Only an unquoted identifier can be a keyword: [and] or "and" is a Quoted token and stays a
    // field name.
    bool IsWord(const char *word) const
    {
        return Cur.Kind == Tok::Ident && Cur.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    static bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

    // A quoted run up to its closing character, which doubled stands for itself.
    QString ReadQuoted(QChar close, const QString &what)
    {
        // Pos is on the opening character here. Its index is kept so that an unclosed run is
        // reported where it begins and not at the end of the text.
        const qsizetype start = Pos++;
        QString text;
        for (;;) {
            if (Pos >= Src.size())
                Fail(QStringLiteral("%1 is not closed").arg(what), start);
            if (Src[Pos] == close) {
                // The doubled closer must be tested before the run is ended: 'it''s' gives it's,
                // and [a]]b] gives a]b.
                if (Pos + 1 < Src.size() && Src[Pos + 1] == close) {
                    text += close;
                    Pos += 2;
                    continue;
                }
                ++Pos;
                return text;
            }
            text += Src[Pos++];
        }
    }

    // Skips white space and replaces Cur with the next token, leaving Pos just behind it. At the
    // end of the text Cur is an End token placed at the source's length, and further calls give
    // the same End again.
    void Next()
    {
        while (Pos < Src.size() && Src[Pos].isSpace())
            ++Pos;
        Cur = Token{Tok::End, {}, Pos};
        if (Pos >= Src.size())
            return;
        const QChar c = Src[Pos];
        const auto symbol = [&](Tok kind, qsizetype length) {
            Cur.Kind = kind;
            Cur.Text = Src.mid(Pos, length);
            Pos += length;
        };
        // The character after c, or a null character at the end of the text, which matches none of
        // the tests below.
        const QChar d = Pos + 1 < Src.size() ? Src[Pos + 1] : QChar();
        if (IsIdentStart(c)) {
            const qsizetype start = Pos;
            while (Pos < Src.size() && IsIdentPart(Src[Pos]))
                ++Pos;
            Cur.Kind = Tok::Ident;
            Cur.Text = Src.mid(start, Pos - start);
        } else if (IsDigit(c) || (c == u'.' && IsDigit(d))) {
            const qsizetype start = Pos;
            while (Pos < Src.size() && IsDigit(Src[Pos]))
                ++Pos;
            if (Pos < Src.size() && Src[Pos] == u'.')
                for (++Pos; Pos < Src.size() && IsDigit(Src[Pos]);)
                    ++Pos;
            // An exponent is taken only if at least one digit follows it. "1.5e+3" is one number,
            // while in "1e" the scan with the separate index e finds no digit, Pos stays put, and
            // the token is 1 followed by the identifier e.
            if (Pos < Src.size() && (Src[Pos] == u'e' || Src[Pos] == u'E')) {
                qsizetype e = Pos + 1;
                if (e < Src.size() && (Src[e] == u'+' || Src[e] == u'-'))
                    ++e;
                if (e < Src.size() && IsDigit(Src[e])) {
                    while (e < Src.size() && IsDigit(Src[e]))
                        ++e;
                    Pos = e;
                }
            }
            Cur.Kind = Tok::Number;
            Cur.Text = Src.mid(start, Pos - start);
        } else if (c == u'\'') {
            Cur.Kind = Tok::String;
            Cur.Text = ReadQuoted(c, QStringLiteral("the text"));
        } else if (c == u'"' || c == u'`') {
            Cur.Kind = Tok::Quoted;
            Cur.Text = ReadQuoted(c, QStringLiteral("the field name"));
        } else if (c == u'[') {
            Cur.Kind = Tok::Quoted;
            Cur.Text = ReadQuoted(u']', QStringLiteral("the field name"));
        } else if (c == u'<' && d == u'>') {
            symbol(Tok::Ne, 2);
        } else if (c == u'!' && d == u'=') {
            symbol(Tok::Ne, 2);
        } else if (c == u'<' && d == u'=') {
            symbol(Tok::Le, 2);
        } else if (c == u'>' && d == u'=') {
            symbol(Tok::Ge, 2);
        } else {
            static const std::pair<char16_t, Tok> singles[] = {
                {u'(', Tok::LParen}, {u')', Tok::RParen}, {u',', Tok::Comma}, {u'=', Tok::Eq},   {u'<', Tok::Lt},
                {u'>', Tok::Gt},     {u'+', Tok::Plus},   {u'-', Tok::Minus}, {u'*', Tok::Star}, {u'/', Tok::Slash},
            };
            for (const auto &[ch, kind] : singles)
                if (c == ch) {
                    symbol(kind, 1);
                    return;
                }
            Fail(QStringLiteral("unexpected character \"%1\"").arg(c), Pos);
        }
    }

    // Checks the current token and moves past it. The description in what goes into the message,
    // which differs when the text has simply ended.
    void Expect(Tok kind, const char *what)
    {
        if (Cur.Kind != kind)
            Fail(Cur.Kind == Tok::End ? QStringLiteral("%1 expected before the end").arg(QLatin1String(what))
                                      : QStringLiteral("%1 expected").arg(QLatin1String(what)),
                 Cur.Pos);
        Next();
    }

    NodePtr ParseOr() { return ParseLogic(false); }

    // Reads one precedence level: OR joins AND chains, and AND joins NOT terms. "a OR b AND c"
    // becomes an OR node holding a and an AND node of b and c. All operands of a chain go into the
    // Items of one node, so a long chain adds no depth to the tree, and a lone operand is returned
    // without a wrapping node.
    NodePtr ParseLogic(bool isAnd)
    {
        const char *word = isAnd ? "AND" : "OR";
        NodePtr first = isAnd ? ParseNot() : ParseLogic(true);
        if (!IsWord(word))
            return first;
        auto chain = std::make_unique<LogicNode>(isAnd, std::move(first));
        while (IsWord(word)) {
            Next();
            chain->Items.push_back(isAnd ? ParseNot() : ParseLogic(true));
        }
        return chain;
    }

    // NOT binds looser than a comparison, so "NOT a = 1" negates the whole of a = 1. Repeated NOTs
    // recurse, each one counting as a level.
    NodePtr ParseNot()
    {
        if (IsWord("NOT")) {
            const Nesting nesting(*this);
            Next();
            return std::make_unique<NotNode>(ParseNot());
        }
        return ParseComparison();
    }

    // Builds the node for a comparison operator. Unless NoPartialCompare is set, = and <> against
    // a constant text ending in * become a PartialNode that gets the text without the star: Name =
    // 'ab*' passes on "ab". The constant may stand on either side, and the right side is tried
    // first. Other operators, and texts with a star elsewhere, give an ordinary CompareNode.
    NodePtr MakeCompare(CmpOp op, NodePtr left, NodePtr right) const
    {
        if ((op == CmpOp::Eq || op == CmpOp::Ne) && !Options.NoPartialCompare) {
            const auto partialText = [](const Node &n) -> const QString * {
                const Val *v = n.ConstValue();
                return v && v->K == VK::Text && v->S.endsWith(u'*') ? &v->S : nullptr;
            };
            // t points into the constant's own node, which is still owned here while chopped makes
            // its copy. Only the other operand is moved into the new node.
            if (const QString *t = partialText(*right))
                return std::make_unique<PartialNode>(op == CmpOp::Ne, std::move(left), t->chopped(1));
            if (const QString *t = partialText(*left))
                return std::make_unique<PartialNode>(op == CmpOp::Ne, std::move(right), t->chopped(1));
        }
        return std::make_unique<CompareNode>(op, std::move(left), std::move(right));
    }

    // Reads at most one comparison, LIKE, IN or IS test after its left operand. In "a < b < c" the
    // second < is left in Cur and ends as an "unexpected" error further up.
    NodePtr ParseComparison()
    {
        NodePtr left = ParseAdditive();
        static const std::pair<Tok, CmpOp> comparisons[] = {
            {Tok::Eq, CmpOp::Eq}, {Tok::Ne, CmpOp::Ne}, {Tok::Lt, CmpOp::Lt},
            {Tok::Gt, CmpOp::Gt}, {Tok::Le, CmpOp::Le}, {Tok::Ge, CmpOp::Ge},
        };
        for (const auto &[tok, op] : comparisons)
            if (Cur.Kind == tok) {
                Next();
                return MakeCompare(op, std::move(left), ParseAdditive());
            }
        bool negated = false;
        // A NOT met after an operand belongs to the operator, as in "a NOT IN (1, 2)". The leading
        // NOT has already been taken by ParseNot.
        if (IsWord("NOT")) {
            negated = true;
            Next();
            if (!IsWord("LIKE") && !IsWord("IN"))
                Fail(QStringLiteral("LIKE or IN expected after NOT"), Cur.Pos);
        }
        if (IsWord("LIKE")) {
            Next();
            return std::make_unique<LikeNode>(std::move(left), ParseAdditive(), negated);
        }
        if (IsWord("IN")) {
            Next();
            Expect(Tok::LParen, "\"(\" after IN");
            std::vector<NodePtr> list;
            // Read before the loop, so an empty list "IN ()" fails in ParsePrimary at the closing
            // parenthesis.
            list.push_back(ParseAdditive());
            while (Cur.Kind == Tok::Comma) {
                Next();
                list.push_back(ParseAdditive());
            }
            Expect(Tok::RParen, "\")\" after the IN list");
            return std::make_unique<InNode>(std::move(left), std::move(list), negated);
        }
        if (IsWord("IS")) {
            Next();
            const bool isNot = IsWord("NOT");
            if (isNot)
                Next();
            if (!IsWord("NULL"))
                Fail(QStringLiteral("NULL expected after IS"), Cur.Pos);
            Next();
            return std::make_unique<IsNullNode>(std::move(left), isNot);
        }
        return left;
    }

    // Collects a run of + and - in one node: 10 - 4 - 3 is stored as 10 followed by (Sub, 4) and
    // (Sub, 3), in source order.
    NodePtr ParseAdditive()
    {
        NodePtr first = ParseMultiplicative();
        if (Cur.Kind != Tok::Plus && Cur.Kind != Tok::Minus)
            return first;
        auto chain = std::make_unique<ArithNode>(std::move(first));
        while (Cur.Kind == Tok::Plus || Cur.Kind == Tok::Minus) {
            const ArithOp op = Cur.Kind == Tok::Plus ? ArithOp::Add : ArithOp::Sub;
            Next();
            chain->Rest.emplace_back(op, ParseMultiplicative());
        }
        return chain;
    }

    // Tells whether Cur continues a product, without consuming it. MOD arrives as an identifier,
    // which is why a token kind alone is not enough.
    std::optional<ArithOp> MultiplicativeOp() const
    {
        if (Cur.Kind == Tok::Star)
            return ArithOp::Mul;
        if (Cur.Kind == Tok::Slash)
            return ArithOp::Div;
        if (IsWord("MOD"))
            return ArithOp::Mod;
        return std::nullopt;
    }

    NodePtr ParseMultiplicative()
    {
        NodePtr first = ParseUnary();
        if (!MultiplicativeOp())
            return first;
        auto chain = std::make_unique<ArithNode>(std::move(first));
        while (const auto op = MultiplicativeOp()) {
            Next();
            chain->Rest.emplace_back(*op, ParseUnary());
        }
        return chain;
    }

    // A sign binds tighter than * and /, so "-2 * 3" multiplies a negated 2. A plus sign leaves no
    // node, but still counts as a level because it recurses.
    NodePtr ParseUnary()
    {
        if (Cur.Kind == Tok::Minus || Cur.Kind == Tok::Plus) {
            const Nesting nesting(*this);
            const bool minus = Cur.Kind == Tok::Minus;
            Next();
            NodePtr operand = ParseUnary();
            return minus ? std::make_unique<NegNode>(std::move(operand)) : std::move(operand);
        }
        return ParsePrimary();
    }

    // Picks the narrowest kind that holds the literal. The text carries no sign, since ParseUnary
    // handles that. 9223372036854775807 becomes Int, 9223372036854775808 becomes UInt, and
    // 18446744073709551616 overflows both and becomes Float, as does anything with an exponent.
    static Val NumberValue(const QString &text)
    {
        bool ok = false;
        const bool exponent = text.contains(u'e', Qt::CaseInsensitive);
        if (!exponent && !text.contains(u'.')) {
            if (const qint64 i = text.toLongLong(&ok); ok)
                return Val::OfInt(i);
            if (const quint64 u = text.toULongLong(&ok); ok)
                return Val::OfUInt(u);
        } else if (!exponent) {
            return Val::OfDecimal(text); // exact, like the decimals it is compared with
        }
        return Val::OfFloat(text.toDouble());
    }

    // Names differing only in case count as one field, and the list keeps the spelling met first.
    // The FieldNode keeps the spelling used at its own place.
    void AddField(const QString &name)
    {
        if (!Fields.contains(name, Qt::CaseInsensitive))
            Fields.append(name);
    }

    // Called with Cur on the opening parenthesis and name holding the identifier before it. The
    // name is checked before the arguments are read, and their number only afterwards, so a syntax
    // error inside an argument is reported before a wrong count.
    NodePtr ParseFunction(const Token &name)
    {
        const auto matches = [&](const char *word) {
            return name.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        const FnInfo *info = nullptr;
        for (const FnInfo &f : Functions)
            if (matches(f.Name))
                info = &f;
        if (!info) {
            for (const char *aggregate : Aggregates)
                if (matches(aggregate))
                    Fail(
                        QStringLiteral("the aggregate function %1 cannot be used in a filter").arg(name.Text.toUpper()),
                        name.Pos);
            Fail(QStringLiteral("unknown function %1").arg(name.Text), name.Pos);
        }
        const Nesting nesting(*this);
        Next(); // (
        std::vector<NodePtr> args;
        if (Cur.Kind != Tok::RParen) {
            // Arguments start again at the loosest level, so a whole condition such as "a = 1 OR b
            // = 2" can be an argument.
            args.push_back(ParseOr());
            while (Cur.Kind == Tok::Comma) {
                Next();
                args.push_back(ParseOr());
            }
        }
        Expect(Tok::RParen, "\")\" after the arguments");
        const int n = int(args.size());
        if (n < info->MinArgs || n > info->MaxArgs) {
            const QString range = info->MinArgs == info->MaxArgs
                                      ? QString::number(info->MinArgs)
                                      : QStringLiteral("%1 to %2").arg(info->MinArgs).arg(info->MaxArgs);
            Fail(QStringLiteral("%1 takes %2 argument(s), not %3").arg(QLatin1String(info->Name), range).arg(n),
                 name.Pos);
        }
        return std::make_unique<FuncNode>(info->Id, std::move(args));
    }

    NodePtr ParsePrimary()
    {
        // A copy, because Next overwrites Cur while the text and position are still needed.
        const Token t = Cur;
        switch (t.Kind) {
        case Tok::Number: Next(); return std::make_unique<ConstNode>(NumberValue(t.Text));
        case Tok::String: Next(); return std::make_unique<ConstNode>(Val::OfText(t.Text));
        case Tok::Quoted:
            Next();
            AddField(t.Text);
            return std::make_unique<FieldNode>(t.Text);
        case Tok::LParen: {
            const Nesting nesting(*this);
            Next();
            NodePtr inner = ParseOr();
            Expect(Tok::RParen, "\")\"");
            return inner;
        }
        case Tok::Ident: {
            if (IsWord("NULL")) {
                Next();
                return std::make_unique<ConstNode>(Val());
            }
            if (IsWord("TRUE") || IsWord("FALSE")) {
                const bool value = IsWord("TRUE");
                Next();
                return std::make_unique<ConstNode>(Val::OfBool(value));
            }
            // What is left of the reserved words here are operators, and an operator cannot begin
            // an operand.
            for (const char *word : Reserved)
                if (IsWord(word))
                    Unexpected();
            Next();
            // Only a bare name followed by a parenthesis is a call. The same name without one is a
            // field, and a quoted name is a field in either case.
            if (Cur.Kind == Tok::LParen)
                return ParseFunction(t);
            AddField(t.Text);
            return std::make_unique<FieldNode>(t.Text);
        }
        default: Unexpected();
        }
    }

    // A reference, so the source string must outlive the parser.
    const QString &Src;
    TFilterOptions Options;
    // Index of the first character not yet read into a token, which lies behind Cur and not at it.
    qsizetype Pos = 0;
    Token Cur;
    int Depth = 0;
};

} // namespace

TParsed ParseFilter(const QString &expression, TFilterOptions options)
{
    Parser parser(expression, options);
    TParsed parsed;
    parsed.Root = parser.ParseAll();
    // Taken after ParseAll, since the list is filled during the parse.
    parsed.Fields = std::move(parser.Fields);
    return parsed;
}

} // namespace vx::localfilter
