/*
 * Wraps one PCRE2 pattern and the match data that goes with it. Compile fills code_ and match_ and
 * has to succeed before Match and Replace do anything: without a pattern Match says false and
 * Replace hands the subject back. Both write their result into the same match_, although they are
 * const, so one object serves one call at a time. Lengths and offsets are counted in UTF-16 code
 * units throughout.
 */
#include "tools/RegExpr.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace vx {

namespace {

// Points into the string's own storage, so the QString has to outlive the PCRE2 call that reads
// it.
PCRE2_SPTR Units(const QString &text) { return reinterpret_cast<PCRE2_SPTR>(text.utf16()); }

QString ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    // The size goes in as code units, not bytes. A negative length means that PCRE2 had no text
    // for the code, and the number itself is shown instead.
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    return length < 0 ? QStringLiteral("regular expression error %1").arg(code)
                      : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

} // namespace

TRegExpr::TRegExpr() = default;

TRegExpr::~TRegExpr()
{
    pcre2_match_data_free(static_cast<pcre2_match_data *>(match_));
    pcre2_code_free(static_cast<pcre2_code *>(code_));
}

QString TRegExpr::Compile(const QString &pattern, bool caseless)
{
    // Both are freed and set to null before compiling, so a pattern that fails leaves Compiled()
    // false rather than the former pattern in force. PCRE2 accepts null here, which covers the
    // first call.
    pcre2_match_data_free(static_cast<pcre2_match_data *>(match_));
    pcre2_code_free(static_cast<pcre2_code *>(code_));
    match_ = code_ = nullptr;
    // Values from the server may hold lone surrogates: matched as they are, never a failure.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (caseless)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *compiled = pcre2_compile(Units(pattern), PCRE2_SIZE(pattern.size()), options, &code, &offset, nullptr);
    if (!compiled)
        return ErrorText(code) + QStringLiteral(" (at %1)").arg(qulonglong(offset));
    code_ = compiled;
    match_ = pcre2_match_data_create_from_pattern(compiled, nullptr);
    return {};
}

bool TRegExpr::Match(const QString &subject, bool notBolEol, QString *error) const
{
    if (!code_)
        return false;
    const int found = pcre2_match(static_cast<const pcre2_code *>(code_), Units(subject), PCRE2_SIZE(subject.size()), 0,
                                  notBolEol ? PCRE2_NOTBOL | PCRE2_NOTEOL : 0,
                                  static_cast<pcre2_match_data *>(match_), nullptr);
    // No match is an ordinary answer and leaves error alone.
    if (found < 0 && found != PCRE2_ERROR_NOMATCH && error)
        *error = ErrorText(found);
    return found >= 0;
}

QString TRegExpr::Replace(const QString &subject, const QString &format, bool notBolEol, QString *error) const
{
    if (!code_)
        return subject;
    // A group that took no part in a match ("a(b)?c" on "ac") stands for nothing.
    uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
    if (notBolEol)
        options |= PCRE2_NOTBOL | PCRE2_NOTEOL;
    // A first guess at the size; the engine tells the exact one when it is short.
    std::vector<PCRE2_UCHAR> buffer(size_t(subject.size()) * 2 + size_t(format.size()) * 4 + 64);
    // A subject of 10 units and a format of 2 start with 20 + 8 + 64 = 92 units. If that is short,
    // PCRE2_SUBSTITUTE_OVERFLOW_LENGTH puts the needed size, with its closing zero, into length,
    // and the second attempt runs with exactly that.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = buffer.size();
        const int result = pcre2_substitute(static_cast<const pcre2_code *>(code_), Units(subject),
                                            PCRE2_SIZE(subject.size()), 0, options,
                                            static_cast<pcre2_match_data *>(match_), nullptr, Units(format),
                                            PCRE2_SIZE(format.size()), buffer.data(), &length);
        // Zero means that nothing matched; the buffer then holds the subject as it was. On success
        // length leaves out the closing zero.
        if (result >= 0)
            return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), qsizetype(length));
        if (result != PCRE2_ERROR_NOMEMORY || attempt > 0) {
            if (error)
                *error = ErrorText(result);
            return subject;
        }
        buffer.resize(length);
    }
    return subject;
}

} // namespace vx
