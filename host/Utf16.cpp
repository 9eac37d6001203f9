/*
 * Converts between UTF-8 and UTF-16 without ever reporting an error: what cannot be decoded
 * becomes U+FFFD and the conversion goes on behind it. Well-formed text therefore survives a round
 * trip unchanged, while malformed text does not.
 */
#include "host/Utf16.h"

#include <cstdint>

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Stays in force for a stray continuation byte or a byte from 0xF8 up, which match no case
        // below.
        char32_t cp = 0xfffd;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
        } else if ((c >> 4) == 0xe) {
            len = 3;
        } else if ((c >> 3) == 0x1e) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end is replaced byte by byte: a final E2 82 gives two
            // U+FFFD.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
                char32_t v = c & (0x7f >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    ok = ok && (cc >> 6) == 0x2;
                    v = (v << 6) | (cc & 0x3f);
                }
                // Overlong forms are refused: "\xC0\xAE" must not turn into '.'.
                constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
                if (ok && v >= kSmallest[len] && v <= 0x10ffff && !(v >= 0xd800 && v <= 0xdfff)) {
                    cp = v;
                } else {
                    // Step over the lead byte only, so that the next byte is read afresh: C3 41
                    // gives U+FFFD and then 'A'.
                    len = 1;
                }
            }
        }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high half joins only with a low half right behind it; any other surrogate becomes
        // U+FFFD and uses up one unit.
        if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (cp >= 0xd800 && cp <= 0xdfff) {
            cp = 0xfffd;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
    // Null and empty text both give an empty string, so a caller that must tell them apart has to
    // test the pointer.
    return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}
