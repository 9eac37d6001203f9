/*
 * Checks how a material file is reduced to one palette index and how the caches remember it. Files
 * are built record by record, written under mat/ and looked up by name. The result is the last
 * record's index, or 0 when there is no name, no file, no record or a malformed file. Since 0 can
 * mean any of these, the tests also look at messages and entry counts to tell them apart.
 */
#include "tests/resources/ResourceFileBytes.h"
#include "tests/resources/ResourceProject.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using MaterialCache = ResourceProject;

namespace {

// A record of this type takes 24 bytes.
constexpr std::int32_t kPlain = 0x0;
// A record of this type takes 40 bytes: the 24-byte record and a 16-byte texture header.
constexpr std::int32_t kTexture = 0x8;

} // namespace

TEST_F(MaterialCache, ColourIsTheLastRecordsPaletteIndex) {
    struct Case {
        const char* name;
        std::vector<MaterialRecordDesc> records;
        std::int32_t expected;
    };
    // The index comes back as stored, so -5 and 100000 pass through although a palette has 256
    // entries. Bringing it into range is left to the code that uses the index.
    const std::vector<Case> cases = {
        {"three.mat", {{kPlain, 10}, {kTexture, 20}, {kPlain, 30}}, 30},
        {"textures.mat", {{kTexture, 10}, {kTexture, 20}, {kTexture, 30}}, 30},
        {"none.mat", {}, 0},
        {"one.mat", {{kTexture, 7}}, 7},
        {"negative.mat", {{kPlain, 200}, {kPlain, -5}}, -5},
        {"large.mat", {{kPlain, 100000}}, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(std::string("mat/") + c.name, MakeMaterialFile(c.records));
        // Widens the name character by character, which is enough because the names are plain
        // ASCII.
        const std::u16string name(c.name, c.name + std::char_traits<char>::length(c.name));
        EXPECT_EQ(caches.GetMaterialColorIndex(host, name.c_str()), c.expected);
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(host.OpenFileCount(), 0u);
    // The material without records counts too: its 0 is a valid result and is cached.
    EXPECT_EQ(caches.MaterialEntryCount(), cases.size());
}

// The files are exactly as long as the records need: a reader that takes a texture header
// where there is none, or skips one, runs off the end and reports it.
TEST_F(MaterialCache, TextureRecordsCarryASixteenByteHeader) {
    const std::vector<MaterialRecordDesc> textures = {
        {kTexture, 10}, {kTexture, 20}, {kTexture, 30}};
    const std::vector<std::uint8_t> exact = MakeMaterialFile(textures);
    // Guards the premise of the test: 76 header bytes and three 40-byte records, 196 bytes with
    // nothing to spare.
    ASSERT_EQ(exact.size(), 76u + 3u * 40u);
    Write("mat/exact.mat", exact);
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"exact.mat"), 30);

    // Only bit 0x8 of the type marks a texture record.
    Write("mat/bits.mat", MakeMaterialFile({{0x9, 1}, {0x7, 2}, {0xf, 3}, {0x10, 4}}));
    // 0x9 and 0xf contain the bit and carry a texture header, while 0x7 and 0x10 do not. A reader
    // comparing the whole type with 0x8 would miss the first header and take its bytes for the
    // next record.
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"bits.mat"), 4);
    EXPECT_TRUE(Messages().empty());

    // Leaves 15 of the last texture header's 16 bytes. The index 30 stands before that header in
    // the file, yet the result must be 0: a failed read gives no partial answer.
    const std::vector<std::uint8_t> shortByOne(exact.begin(), exact.end() - 1);
    Write("mat/short.mat", shortByOne);
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"short.mat"), 0);
    const MessageList expected = {
        {kHostMessage_Error, u"Failed to read material texture header from 'short.mat'."}};
    EXPECT_EQ(Messages(), expected);
}

TEST_F(MaterialCache, MalformedFilesAreReportedAtEveryLookupAndNotCached) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::u16string message;
    };
    // 76 + 24 + 40 = 140 bytes; the truncated sizes below are counted from this layout.
    const std::vector<std::uint8_t> good = MakeMaterialFile({{kPlain, 10}, {kTexture, 20}});
    auto truncated = [&good](std::size_t size) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + size);
    };
    auto withMagic = [&good](const char* magic) {
        std::vector<std::uint8_t> bytes = good;
        std::copy(magic, magic + 4, bytes.begin());
        return bytes;
    };
    // Changes the record count at offset 12 and leaves the records alone, so the header promises
    // something other than what follows.
    auto withCount = [&good](std::int32_t count) {
        std::vector<std::uint8_t> bytes = good;
        PutInt32(bytes, 12, count);
        return bytes;
    };
    // Version 50 is the one accepted here, with 49 and 51 both refused, whereas colormaps take any
    // version from 30 up. With a count of 3 the reader gets through both records and fails on the
    // third. A count of -1 must also end in a read error and not pass as an empty material.
    const std::vector<Case> cases = {
        {"empty", {}, u"Failed to read file 'bad.mat'."},
        {"short header", truncated(75), u"Failed to read file 'bad.mat'."},
        {"colormap magic", withMagic("CMP "), u"Bad material header in file 'bad.mat'."},
        {"lower-case magic", withMagic("mat "), u"Bad material header in file 'bad.mat'."},
        {"version 49", MakeMaterialFile({{kPlain, 1}}, 49),
         u"Unsupported material version for 'bad.mat'."},
        {"version 51", MakeMaterialFile({{kPlain, 1}}, 51),
         u"Unsupported material version for 'bad.mat'."},
        {"header only", truncated(76), u"Failed to read material record header from 'bad.mat'."},
        {"short record header", truncated(76 + 23),
         u"Failed to read material record header from 'bad.mat'."},
        {"second record header short", truncated(76 + 24 + 23),
         u"Failed to read material record header from 'bad.mat'."},
        {"more records than the file holds", withCount(3),
         u"Failed to read material record header from 'bad.mat'."},
        {"huge record count", withCount(-1),
         u"Failed to read material record header from 'bad.mat'."},
        {"short texture header", truncated(76 + 24 + 24 + 15),
         u"Failed to read material texture header from 'bad.mat'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mended file at the end of each case is cached under the same name, so the next case
        // needs an empty cache.
        CResourceCaches fresh;
        host.ClearMessages();
        Write("mat/bad.mat", c.bytes);
        // A 0 alone proves little, as an empty material gives it too; the two messages and the
        // missing entry show the failure.
        EXPECT_EQ(fresh.GetMaterialColorIndex(host, u"bad.mat"), 0);
        EXPECT_EQ(fresh.GetMaterialColorIndex(host, u"bad.mat"), 0);
        const MessageList expected = {{kHostMessage_Error, c.message},
                                      {kHostMessage_Error, c.message}};
        EXPECT_EQ(Messages(), expected);
        EXPECT_EQ(fresh.MaterialEntryCount(), 0u);
        EXPECT_EQ(host.OpenFileCount(), 0u);

        Write("mat/bad.mat", good);
        // 20 is the second record's index, and the message count stays at the two earlier
        // failures.
        EXPECT_EQ(fresh.GetMaterialColorIndex(host, u"bad.mat"), 20);
        EXPECT_EQ(Messages().size(), 2u);
    }
}

TEST_F(MaterialCache, MissingFileIsRememberedAsIndexZeroSilently) {
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"later.mat"), 0);
    EXPECT_EQ(caches.MaterialEntryCount(), 1u);
    Write("mat/later.mat", MakeMaterialFile({{kPlain, 42}}));
    // The file exists by now, but the remembered miss still answers until the cache is cleared.
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"later.mat"), 0);
    EXPECT_TRUE(Messages().empty());

    caches.Clear();
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"later.mat"), 42);
}

TEST_F(MaterialCache, CachedIndexOutlivesEditsUntilCleared) {
    Write("mat/wall.mat", MakeMaterialFile({{kPlain, 42}}));
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"wall.mat"), 42);
    Write("mat/wall.mat", MakeMaterialFile({{kPlain, 43}}));
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"wall.mat"), 42);
    // This miss gets its own entry and leaves the one for wall.mat untouched.
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"Wall.mat"), 0); // another name, not found
    caches.Clear();
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u"wall.mat"), 43);
}

// Unlike a missing file, a null or empty name leaves no entry behind.
TEST_F(MaterialCache, NoNameGivesZeroAndRemembersNothing) {
    EXPECT_EQ(caches.GetMaterialColorIndex(host, nullptr), 0);
    EXPECT_EQ(caches.GetMaterialColorIndex(host, u""), 0);
    EXPECT_EQ(caches.MaterialEntryCount(), 0u);
}

TEST_F(MaterialCache, ClearingPostsOneInformationMessage) {
    Write("mat/wall.mat", MakeMaterialFile({{kPlain, 42}}));
    Write("cmp/base.cmp", MakeColormapFile());
    caches.GetMaterialColorIndex(host, u"wall.mat");
    caches.LoadColormap(host, u"base.cmp");
    // Adds a silent miss, so the colormap side holds a block and a null when it is cleared.
    caches.LoadColormap(host, u"gone.cmp");

    ClearResourceCaches(host, caches);
    EXPECT_EQ(caches.MaterialEntryCount(), 0u);
    EXPECT_EQ(caches.ColormapEntryCount(), 0u);
    // The whole list is compared: the three lookups posted nothing, and clearing both caches posts
    // one message, not one per cache.
    const MessageList expected = {{kHostMessage_Info, u"Cleared material and colormap caches."}};
    EXPECT_EQ(Messages(), expected);
}
