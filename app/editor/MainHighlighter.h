#pragma once

// The SQL highlighter every SQL editor and printer shares: Scintilla's MySQL lexer with the
// keywords of MySQL and MariaDB, coloured from the preferences' editor settings.

#include <Qsci/qscilexer.h>

#include <QStringList>

namespace vx {

class TPEditor;

class TMainHighlighter : public QsciLexer {
    Q_OBJECT
public:
    // The lexer's styles.
    enum : int {
        Default = 0, Comment = 1, CommentLine = 2, Variable = 3, SystemVariable = 4, KnownSystemVariable = 5,
        Number = 6, MajorKeyword = 7, Keyword = 8, DatabaseObject = 9, ProcedureKeyword = 10, String = 11,
        SqString = 12, DqString = 13, Operator = 14, Function = 15, Identifier = 16, QuotedIdentifier = 17,
        User1 = 18, User2 = 19, User3 = 20, HiddenCommand = 21, Placeholder = 22,
    };

    explicit TMainHighlighter(QObject *parent = nullptr);

    const char *language() const override;
    const char *lexer() const override;
    QString description(int style) const override;
    const char *keywords(int set) const override;
    bool caseSensitive() const override { return false; }

    // The keyword, data-type, function and procedural-keyword lists in that order, upper case,
    // as completion offers them.
    static QStringList CompletionWords();

    // Foreground, background and font style of each attribute from the editor settings.
    void ApplyEditor(const TPEditor &editor);
};

} // namespace vx
