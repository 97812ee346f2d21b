#pragma once

// A compiled regular expression of PCRE2's 16-bit library, matched and substituted on UTF-16
// text as it is. The find and replace tools use it: the server preselects rows with REGEXP, and
// this decides on the client.

#include <QString>

#include <memory>

namespace vx {

class TRegExpr {
public:
    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr &) = delete;
    TRegExpr &operator=(const TRegExpr &) = delete;

    // Empty when the pattern compiled; else PCRE2's message with the offset of the fault.
    QString Compile(const QString &pattern, bool caseless);
    bool Compiled() const { return code_ != nullptr; }
    // notBolEol: the subject's start and end are no line start and end, so "^" and "$" do not
    // match there. A subject the engine cannot decide (its match limit) does not match, and error
    // gets PCRE2's message; else error is left alone.
    bool Match(const QString &subject, bool notBolEol, QString *error = nullptr) const;
    // Every match replaced by format, whose "$1" and "${name}" stand for captured groups. On an
    // error (a group the pattern does not have, a malformed format) error gets PCRE2's message
    // and the subject comes back unchanged.
    QString Replace(const QString &subject, const QString &format, bool notBolEol, QString *error = nullptr) const;

private:
    void *code_ = nullptr;  // pcre2_code_16
    void *match_ = nullptr; // pcre2_match_data_16
};

} // namespace vx
