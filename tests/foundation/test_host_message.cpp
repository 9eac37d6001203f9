/*
 * Checks printf-style formatting of host messages into UTF-16, including the cut at a fixed
 * length, and the conversion between UTF-8 and UTF-16 with malformed input replaced.
 */
#include "host/HostMessage.h"
#include "host/Utf16.h"

#include <gtest/gtest.h>

TEST(HostMessage, FormatsNumbersAndWideNames) {
    EXPECT_EQ(FormatHostMessage("%u Sectors in Level queued for baking.", 41u),
              u"41 Sectors in Level queued for baking.");
    EXPECT_EQ(FormatHostMessage("Failed to read file '%ls'.", u"cmp/d\u00e9mo.cmp"),
              u"Failed to read file 'cmp/d\u00e9mo.cmp'.");
    EXPECT_EQ(FormatHostMessage("Finished light bake in %g seconds.", 0.25),
              u"Finished light bake in 0.25 seconds.");
    EXPECT_EQ(FormatHostMessage("Split %d surfaces, 100%%.", -3), u"Split -3 surfaces, 100%.");
}

TEST(HostMessage, TruncatesToTheBuffer) {
    // The name has to be longer than the message buffer, or nothing would be cut.
    const std::u16string longName(400, u'x');
    const std::u16string text = FormatHostMessage("'%ls'", longName.c_str());
    EXPECT_EQ(text.size(), kHostMessageChars - 1);
    EXPECT_EQ(text.substr(0, 2), u"'x");
}

TEST(Utf16, RoundTripsAndReplacesBadInput) {
    // One-, two- and four-byte sequences; the last needs a surrogate pair in UTF-16.
    const std::string text = "a\xc3\xa9\xf0\x9f\x98\x80z";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("\xff"), u"\ufffd");
    // Overlong encodings of ASCII never decode to the character they imitate.
    EXPECT_EQ(Utf8ToUtf16("\xc0\xb9"), u"\ufffd\ufffd");
    EXPECT_EQ(Utf8ToUtf16("\xc0\xae\xc0\xae\xc0\xaf").find(u'.'), std::u16string::npos);
    EXPECT_EQ(Utf8ToUtf16("\xe0\x80\xaf").find(u'/'), std::u16string::npos);
    EXPECT_EQ(Utf8ToUtf16("\xf0\x80\x80\xaf").find(u'/'), std::u16string::npos);
    // The cast gives the null a pointer type; the result is an empty string.
    EXPECT_EQ(Utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}
