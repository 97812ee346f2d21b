#pragma once

// Many short texts in one allocation: the texts read from one definition (names, collations,
// defaults, comments) are written one after another into a shared block, each an ordinary
// QString that refers to its part of the block. A text that is changed later detaches as any
// shared QString does; a block lives while one of its texts does.

#include <QString>
#include <QStringView>

#include <cstring>

namespace vx {

class TCTextPool {
public:
    // Blocks of about that many characters; 0 leaves every text to its own allocation.
    explicit TCTextPool(qsizetype blockSize);
    ~TCTextPool();
    TCTextPool(const TCTextPool &) = delete;
    TCTextPool &operator=(const TCTextPool &) = delete;

    // A copy of text; empty text gives an empty string. Called for most words of a definition:
    // the common case is inline.
    QString Add(QStringView text)
    {
        const qsizetype size = text.size();
        if (size == 0)
            return QString();
        // Each text keeps the terminating zero every QString has behind its characters.
        if (size >= longest_ || size >= capacity_ - used_)
            return AddToNewBlock(text);
        char16_t *at = data_ + used_;
        std::memcpy(at, text.utf16(), size_t(size) * sizeof(char16_t));
        at[size] = u'\0';
        used_ += size + 1;
        return Adopt(at, size);
    }
    // text again; one from this pool's block shares its characters without touching the
    // block's reference count.
    QString Share(const QString &text)
    {
        if (!text.data_ptr().isSharedWith(block_.data_ptr()))
            return text;
        return Adopt(const_cast<char16_t *>(text.data_ptr().data()), text.size());
    }

private:
    QString AddToNewBlock(QStringView text);
    // A string on a part of the block, holding one of the references taken in advance.
    QString Adopt(char16_t *at, qsizetype size)
    {
        if (reserved_ == 0)
            Reserve();
        --reserved_;
        return QString(QString::DataPointer(block_.data_ptr().d_ptr(), at, size));
    }
    void Reserve();
    void Retire();

    QString block_;
    char16_t *data_ = nullptr;
    qsizetype blockSize_;
    // A text this long or longer would waste the rest of a block: it goes alone.
    qsizetype longest_;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
    // References on block_ taken at once and not yet handed to a text: a text costs no atomic
    // increment of its own, and the count never drops below the texts alive.
    int reserved_ = 0;
};

} // namespace vx
