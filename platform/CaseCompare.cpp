/*
 * Compares two byte strings in step, one token from each side at a time, until a pair differs or
 * one side ends. A token is a code point decoded from valid UTF-8, or a lone byte where decoding
 * fails, so malformed input is still read to its end. Equal strings may differ in byte length,
 * since case partners can take different numbers of bytes: the three-byte Kelvin sign U+212A folds
 * to "k".
 */
#include "platform/CaseCompare.h"

#include <cstddef>

#include <QChar>

namespace orvanta {

namespace {

/** One unit of comparison: a decoded code point, or a byte that is not valid UTF-8. */
struct Token {
    char32_t value = 0;
    bool isStrayByte = false;
};

/** Reads strings one token at a time without copying them. */
class TokenReader {
public:
    explicit TokenReader(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return position_ >= text_.size(); }

    // Call it only while atEnd() is false, as the first byte is read without a bounds check. Every
    // path moves on by at least one byte, so the caller's loop ends.
    Token next()
    {
        const unsigned char lead = byteAt(position_);
        if (lead < 0x80) {
            ++position_;
            return {lead, false};
        }
        if (const std::size_t length = sequenceLength(); length != 0) {
            const Token token{decode(length), false};
            position_ += length;
            return token;
        }
        // Just the lead byte is given up, and the bytes after it are tried afresh: a cut-off E2 82
        // gives two stray bytes.
        ++position_;
        return {lead, true};
    }

private:
    unsigned char byteAt(std::size_t index) const
    {
        return static_cast<unsigned char>(text_[index]);
    }

    bool isContinuation(std::size_t index) const
    {
        return index < text_.size() && (byteAt(index) & 0xC0) == 0x80;
    }

    /**
     * The length of a valid multi-byte sequence at the current position, or 0. The ranges for
     * the second byte reject overlong forms, surrogates and code points past U+10FFFF.
     */
    std::size_t sequenceLength() const
    {
        const unsigned char lead = byteAt(position_);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (position_ + 1 >= text_.size())
            return 0;
        const unsigned char second = byteAt(position_ + 1);
        if (second < low || second > high)
            return 0;
        for (std::size_t i = 2; i < length; ++i) {
            if (!isContinuation(position_ + i))
                return 0;
        }
        return length;
    }

    char32_t decode(std::size_t length) const
    {
        static constexpr unsigned char leadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
        // For C3 89 the mask leaves 3, and 3 << 6 | 9 gives U+00C9.
        char32_t value = byteAt(position_) & leadMask[length];
        for (std::size_t i = 1; i < length; ++i)
            value = (value << 6) | (byteAt(position_ + i) & 0x3F);
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool sameTokenIgnoringCase(const Token& a, const Token& b)
{
    // A stray byte E9 and the code point U+00E9 hold the same value but must not match.
    if (a.isStrayByte || b.isStrayByte)
        return a.isStrayByte == b.isStrayByte && a.value == b.value;
    if (a.value == b.value)
        return true;
    return QChar::toCaseFolded(a.value) == QChar::toCaseFolded(b.value);
}

} // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    TokenReader left(a);
    TokenReader right(b);
    while (!left.atEnd() && !right.atEnd()) {
        if (!sameTokenIgnoringCase(left.next(), right.next()))
            return false;
    }
    // When one string is a prefix of the other, just one side has ended here, so they are unequal.
    return left.atEnd() && right.atEnd();
}

} // namespace orvanta
