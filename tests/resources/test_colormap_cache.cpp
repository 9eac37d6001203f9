/*
 * Checks colormap loading through the resource caches: each test writes bytes under cmp/, asks for
 * the file by name, and compares the returned pointer's contents, the posted messages and the
 * entry count. Three outcomes are kept apart. A good file is cached as one block, a missing file
 * is cached as a silent null, and a malformed file is reported and not cached. Clearing the cache
 * forgets both good blocks and misses, so the next lookup goes back to disk.
 */
#include "host/Utf16.h"
#include "tests/resources/ResourceFileBytes.h"
#include "tests/resources/ResourceProject.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <string>

using ColormapCache = ResourceProject;

namespace {

// The part of a file that the cache should hand out: 768 palette bytes plus 64 rows of 256
// light-level bytes, 17152 in all. It starts after the 64-byte header and leaves out the 32 filler
// bytes that MakeColormapFile appends. The file must have at least 17216 bytes.
std::vector<std::uint8_t> ColormapBlockOf(const std::vector<std::uint8_t>& file) {
    return {file.begin() + 64, file.begin() + 64 + 17152};
}

// Copies the block out so it can be compared by value. The pointer carries no length, so callers
// must rule out null first.
std::vector<std::uint8_t> BlockAt(const std::uint8_t* data) {
    return {data, data + 17152};
}

} // namespace

TEST_F(ColormapCache, LoadsPaletteAndLightLevelsAsOneBlock) {
    const std::vector<std::uint8_t> file = MakeColormapFile();
    Write("cmp/base.cmp", file);
    const std::uint8_t* data = caches.LoadColormap(host, u"base.cmp");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(BlockAt(data), ColormapBlockOf(file));
    EXPECT_TRUE(Messages().empty());
    // The host counts open files, so zero here shows that the load closed what it opened.
    EXPECT_EQ(host.OpenFileCount(), 0u);
    EXPECT_EQ(caches.ColormapEntryCount(), 1u);
}

TEST_F(ColormapCache, AcceptsVersionsFromThirtyUp) {
    // 30 is the lowest version accepted, and INT32_MAX shows that there is no upper limit.
    const std::int32_t accepted[] = {30, 31, 1000, INT32_MAX};
    for (const std::int32_t version : accepted) {
        SCOPED_TRACE(version);
        const std::u16string name = u"v" + Utf8ToUtf16(std::to_string(version)) + u".cmp";
        Write("cmp/" + Utf16ToUtf8(name), MakeColormapFile(version));
        EXPECT_NE(caches.LoadColormap(host, name.c_str()), nullptr);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ColormapCache, MalformedFilesAreReportedAtEveryLookupAndNotCached) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::u16string message;
    };
    const std::vector<std::uint8_t> good = MakeColormapFile();
    // The size must not exceed the 17248 bytes of the good file, or the end iterator would run
    // past it.
    auto truncated = [&good](std::size_t size) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + size);
    };
    auto withVersion = [](std::int32_t version) { return MakeColormapFile(version); };
    // Copies exactly four characters and ignores terminators, so a magic with an embedded zero
    // byte arrives whole.
    auto withMagic = [&good](const char* magic) {
        std::vector<std::uint8_t> bytes = good;
        std::copy(magic, magic + 4, bytes.begin());
        return bytes;
    };
    // The sizes sit on the edges of each read. 63 is one byte short of the header, 64 + 767 = 831
    // one short of the palette, and 832 + 16383 = 17215 one short of the last light level. The
    // message tells which step failed first.
    const std::vector<Case> cases = {
        {"empty", {}, u"Failed to read file 'bad.cmp'."},
        {"short header", truncated(63), u"Failed to read file 'bad.cmp'."},
        {"lower-case magic", withMagic("cmp "), u"Bad colormap header in file 'bad.cmp'."},
        {"magic without space", withMagic("CMP\0"), u"Bad colormap header in file 'bad.cmp'."},
        {"material magic", withMagic("MAT "), u"Bad colormap header in file 'bad.cmp'."},
        {"version 29", withVersion(29), u"Unsupported colormap version for 'bad.cmp'."},
        {"version 0", withVersion(0), u"Unsupported colormap version for 'bad.cmp'."},
        {"negative version", withVersion(-1), u"Unsupported colormap version for 'bad.cmp'."},
        {"lowest version", withVersion(INT32_MIN), u"Unsupported colormap version for 'bad.cmp'."},
        {"header only", truncated(64), u"Failed to read colors from 'bad.cmp'."},
        {"short palette", truncated(64 + 767), u"Failed to read colors from 'bad.cmp'."},
        {"palette only", truncated(832), u"Failed to read light levels from 'bad.cmp'."},
        {"short light levels", truncated(832 + 16383),
         u"Failed to read light levels from 'bad.cmp'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends with a good load of the same name, so a shared cache would answer the
        // next case from memory.
        CResourceCaches fresh;
        host.ClearMessages();
        Write("cmp/bad.cmp", c.bytes);
        EXPECT_EQ(fresh.LoadColormap(host, u"bad.cmp"), nullptr);
        // The second lookup must fail and report again, which shows that the failure was not
        // stored.
        EXPECT_EQ(fresh.LoadColormap(host, u"bad.cmp"), nullptr);
        const MessageList expected = {{kHostMessage_Error, c.message},
                                      {kHostMessage_Error, c.message}};
        EXPECT_EQ(Messages(), expected);
        EXPECT_EQ(fresh.ColormapEntryCount(), 0u);
        EXPECT_EQ(host.OpenFileCount(), 0u);

        // Not remembered: once the file is mended the next lookup reads it.
        Write("cmp/bad.cmp", good);
        const std::uint8_t* data = fresh.LoadColormap(host, u"bad.cmp");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(BlockAt(data), ColormapBlockOf(good));
        EXPECT_EQ(Messages().size(), 2u);
    }
}

TEST_F(ColormapCache, MissingFileIsRememberedSilentlyUntilCleared) {
    EXPECT_EQ(caches.LoadColormap(host, u"later.cmp"), nullptr);
    // A miss takes up an entry, unlike a malformed file.
    EXPECT_EQ(caches.ColormapEntryCount(), 1u);

    Write("cmp/later.cmp", MakeColormapFile());
    EXPECT_EQ(caches.LoadColormap(host, u"later.cmp"), nullptr); // still the remembered miss
    EXPECT_TRUE(Messages().empty());

    caches.Clear();
    EXPECT_EQ(caches.ColormapEntryCount(), 0u);
    EXPECT_NE(caches.LoadColormap(host, u"later.cmp"), nullptr);
}

TEST_F(ColormapCache, NoNameGivesNothingAndRemembersNothing) {
    EXPECT_EQ(caches.LoadColormap(host, nullptr), nullptr);
    EXPECT_EQ(caches.LoadColormap(host, u""), nullptr);
    EXPECT_EQ(caches.ColormapEntryCount(), 0u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ColormapCache, SharedNameIsReadOncePerCacheLifetime) {
    std::vector<std::uint8_t> first = MakeColormapFile();
    Write("cmp/shared.cmp", first);
    const std::uint8_t* a = caches.LoadColormap(host, u"shared.cmp");
    ASSERT_NE(a, nullptr);

    // Edit the file on disk: lookups keep giving the block read first.
    std::vector<std::uint8_t> edited = first;
    // Offset 64 is the first palette byte. Flipping all its bits guarantees that the edited block
    // differs from the first one.
    edited[64] = static_cast<std::uint8_t>(edited[64] ^ 0xff);
    Write("cmp/shared.cmp", edited);
    const std::uint8_t* b = caches.LoadColormap(host, u"shared.cmp");
    EXPECT_EQ(b, a);
    EXPECT_EQ(BlockAt(b), ColormapBlockOf(first));

    caches.Clear();
    const std::uint8_t* c = caches.LoadColormap(host, u"shared.cmp");
    ASSERT_NE(c, nullptr);
    // After clearing, the test compares with its own copy of the file and no longer reads through
    // the earlier pointers.
    EXPECT_EQ(BlockAt(c), ColormapBlockOf(edited));
}

TEST_F(ColormapCache, NamesAreComparedExactly) {
    Write("cmp/base.cmp", MakeColormapFile());
    EXPECT_NE(caches.LoadColormap(host, u"base.cmp"), nullptr);
    EXPECT_EQ(caches.LoadColormap(host, u"BASE.cmp"), nullptr);
    EXPECT_EQ(caches.LoadColormap(host, u"base.cmp "), nullptr);
    // One loaded block and two misses: names differing in case or by a trailing space get entries
    // of their own.
    EXPECT_EQ(caches.ColormapEntryCount(), 3u);
}

TEST_F(ColormapCache, BlocksStayPutWhileTheCacheGrows) {
    const std::vector<std::uint8_t> file = MakeColormapFile();
    Write("cmp/base.cmp", file);
    const std::uint8_t* data = caches.LoadColormap(host, u"base.cmp");
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 500; ++i) { // enough entries to rehash the map several times
        const std::u16string name = u"missing" + Utf8ToUtf16(std::to_string(i)) + u".cmp";
        // No files are needed to grow the map, because each missing name adds an entry.
        caches.LoadColormap(host, name.c_str());
    }
    EXPECT_EQ(caches.LoadColormap(host, u"base.cmp"), data);
    // Reads through the pointer obtained before the growth, so the bytes as well as the address
    // must have survived.
    EXPECT_EQ(BlockAt(data), ColormapBlockOf(file));
}
