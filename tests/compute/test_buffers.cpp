// Buffers, views and the rules for mapping them.

#include "ComputeTestSupport.h"

#include <cstring>
#include <string>

namespace {

using vc::BufferDesc;
using vc::Usage;

constexpr std::uint32_t kSrv = vc::Bind_ShaderResource;
constexpr std::uint32_t kUav = vc::Bind_UnorderedAccess;
constexpr std::uint32_t kCb = vc::Bind_ConstantBuffer;
constexpr std::uint32_t kRead = vc::CpuAccess_Read;
constexpr std::uint32_t kWrite = vc::CpuAccess_Write;
constexpr std::uint32_t kStructured = vc::Misc_BufferStructured;

using BufferTest = DeviceTest;

// Starts from descriptions that work and breaks one rule at a time. A structured buffer needs a
// non-zero stride that divides its width, so 60 bytes with stride 16 fails. A constant buffer
// needs a multiple of 16 bytes and no other bind flag. Immutable buffers need data at creation,
// dynamic ones can't be read by the CPU and staging ones can't be bound.
TEST_F(BufferTest, DescriptionsAreChecked) {
    const std::uint32_t data[16] = {};
    struct Case {
        const char* what;
        BufferDesc desc;
        bool withData;
        vc::HResult expected;
    } cases[] = {
        {"structured",
         {64, Usage::Default, kSrv | kUav, kRead | kWrite, kStructured, 16},
         false,
         vc::kOk},
        {"plain typed", {12, Usage::Default, kSrv, kRead | kWrite, 0, 0}, false, vc::kOk},
        {"constant", {64, Usage::Default, kCb, 0, 0, 0}, false, vc::kOk},
        {"empty", {0, Usage::Default, kSrv, 0, 0, 0}, false, vc::kInvalidArg},
        {"stride zero", {64, Usage::Default, kSrv, 0, kStructured, 0}, false, vc::kInvalidArg},
        {"not a multiple of the stride",
         {60, Usage::Default, kSrv, 0, kStructured, 16},
         false,
         vc::kInvalidArg},
        {"constant not in registers", {60, Usage::Default, kCb, 0, 0, 0}, false, vc::kInvalidArg},
        {"constant and resource",
         {64, Usage::Default, kCb | kSrv, 0, 0, 0},
         false,
         vc::kInvalidArg},
        {"unknown bind flag", {64, Usage::Default, 0x1, 0, 0, 0}, false, vc::kInvalidArg},
        {"immutable without data", {64, Usage::Immutable, kSrv, 0, 0, 0}, false, vc::kInvalidArg},
        {"immutable with data", {64, Usage::Immutable, kSrv, 0, 0, 0}, true, vc::kOk},
        {"dynamic readable",
         {64, Usage::Dynamic, kSrv, kRead | kWrite, 0, 0},
         false,
         vc::kInvalidArg},
        {"staging bound", {64, Usage::Staging, kSrv, kRead, 0, 0}, false, vc::kInvalidArg},
        {"staging", {64, Usage::Staging, 0, kRead, 0, 0}, false, vc::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a non-null dummy so that the null check below proves CreateBuffer cleared
        // the pointer on failure. The dummy itself is never dereferenced.
        vc::Buffer* buffer = reinterpret_cast<vc::Buffer*>(0x1);
        EXPECT_EQ(device->CreateBuffer(&c.desc, c.withData ? data : nullptr, &buffer), c.expected);
        if (c.expected == vc::kOk) {
            // Fatal, because the next lines call through the pointer.
            ASSERT_NE(buffer, nullptr);
            BufferDesc back{};
            buffer->GetDesc(&back);
            EXPECT_EQ(back.byteWidth, c.desc.byteWidth);
            EXPECT_EQ(back.structureByteStride, c.desc.structureByteStride);
            // A raw pointer owns the creation reference, so it has to be released by hand.
            buffer->Release();
        } else {
            EXPECT_EQ(buffer, nullptr);
        }
    }
    // A missing description is refused even when there is also nowhere to put the buffer.
    EXPECT_EQ(device->CreateBuffer(nullptr, nullptr, nullptr), vc::kInvalidArg);
}

// The first buffer passes its four words at creation. The second passes no data and must still
// read back as zeros, which other tests here rely on when they check that nothing was written.
TEST_F(BufferTest, ContentsStartZeroOrAsGiven) {
    const std::uint32_t initial[4] = {1, 2, 3, 4};
    auto given = Structured(4, 4, kSrv, initial);
    auto fresh = Structured(4, 4);
    EXPECT_EQ(ReadBack<std::uint32_t>(given.Get()), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ReadBack<std::uint32_t>(fresh.Get()), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST_F(BufferTest, KeepsADebugName) {
    auto buffer = Structured(1, 16);
    buffer->SetDebugName("aVertexAccumulation");
    EXPECT_EQ(buffer->DebugName(), "aVertexAccumulation");
}

TEST_F(BufferTest, CreationHookFailsWithOutOfMemory) {
    // The hook sees the description before anything is created and picks its victim by stride.
    // Both buffers are 96 bytes wide, two records of 48 or three of 32, so only the stride tells
    // them apart.
    vc::testing::GetHooks().failBufferCreation = [](const BufferDesc& d) {
        return d.structureByteStride == 48;
    };
    vc::Ref<vc::Buffer> lights, others;
    const BufferDesc lightDesc{96, Usage::Default, kSrv, kWrite, kStructured, 48};
    const BufferDesc otherDesc{96, Usage::Default, kSrv, kWrite, kStructured, 32};
    EXPECT_EQ(device->CreateBuffer(&lightDesc, nullptr, lights.GetAddressOf()), vc::kOutOfMemory);
    // The owning pointer must stay empty, so a caller can test it instead of the result code.
    EXPECT_FALSE(lights);
    EXPECT_EQ(device->CreateBuffer(&otherDesc, nullptr, others.GetAddressOf()), vc::kOk);
}

using ViewTest = DeviceTest;

// A view has to lie inside its buffer, cover at least one element, use a format that suits the
// buffer and ask for a use the buffer was bound for. Structured buffers take the Unknown format
// and plain ones need a real format such as R32_UInt.
TEST_F(ViewTest, DescriptionsMustFitTheBuffer) {
    auto structured = Structured(8, 16);
    auto readOnly = Structured(8, 16, kSrv);
    vc::Ref<vc::Buffer> plain;
    // 32 bytes without the structured flag, which is eight 32-bit words: a typed view of 8 fits
    // and one of 9 doesn't. It is bound for reading only, so a writable view of it must fail too.
    const BufferDesc plainDesc{32, Usage::Default, kSrv, kRead | kWrite, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&plainDesc, nullptr, plain.GetAddressOf()), vc::kOk);

    using vc::Format;
    struct Case {
        const char* what;
        vc::Buffer* buffer;
        bool unordered;
        Format format;
        // Both are in elements, not bytes. With 8 elements, first 6 and count 2 just fits while
        // count 3 runs over. The huge first element guards the range check against wrapping:
        // 0xffffffff + 2 is 1 in 32 bits, which would look as if it were in range.
        std::uint32_t first, count;
        bool ok;
    } cases[] = {
        {"whole structured", structured.Get(), false, Format::Unknown, 0, 8, true},
        {"tail of structured", structured.Get(), true, Format::Unknown, 6, 2, true},
        {"past the end", structured.Get(), false, Format::Unknown, 6, 3, false},
        {"no elements", structured.Get(), false, Format::Unknown, 0, 0, false},
        {"typed view of structured", structured.Get(), false, Format::R32_UInt, 0, 8, false},
        {"typed plain", plain.Get(), false, Format::R32_UInt, 0, 8, true},
        {"untyped plain", plain.Get(), false, Format::Unknown, 0, 8, false},
        {"plain past the end", plain.Get(), false, Format::R32_UInt, 0, 9, false},
        {"writable view of read-only", readOnly.Get(), true, Format::Unknown, 0, 8, false},
        {"readable view of unbound plain", plain.Get(), true, Format::R32_UInt, 0, 8, false},
        {"huge first element", structured.Get(), false, Format::Unknown, 0xffffffffu, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::HResult hr;
        // The two kinds of view have different types, so each branch keeps its own pointer and
        // passes on only whether it was filled. The view is released when the branch ends.
        bool made;
        if (c.unordered) {
            const vc::UnorderedAccessViewDesc d{c.format, vc::UavDimension::Buffer, c.first,
                                                c.count, 0};
            vc::Ref<vc::UnorderedAccessView> view;
            hr = device->CreateUnorderedAccessView(c.buffer, &d, view.GetAddressOf());
            made = bool(view);
        } else {
            const vc::ShaderResourceViewDesc d{c.format, vc::SrvDimension::BufferEx, c.first,
                                               c.count, 0};
            vc::Ref<vc::ShaderResourceView> view;
            hr = device->CreateShaderResourceView(c.buffer, &d, view.GetAddressOf());
            made = bool(view);
        }
        EXPECT_EQ(hr, c.ok ? vc::kOk : vc::kInvalidArg);
        EXPECT_EQ(made, c.ok);
    }
}

// Follows the reference count through the values that AddRef and Release return. The buffer starts
// with three references: the owning pointer's and one from each view.
TEST_F(ViewTest, ViewsKeepTheirBufferAlive) {
    auto buffer = Structured(4, 16);
    auto srv = Srv(buffer.Get(), 4);
    auto uav = Uav(buffer.Get(), 4);
    // Detach gives up ownership without releasing, so the next line drops that reference by hand
    // and can look at the count.
    vc::Buffer* raw = buffer.Detach();
    EXPECT_EQ(raw->Release(), 2u); // still held by both views
    srv.Reset();
    // Resetting the read view left one reference, so AddRef gives 2 and Release goes back to 1.
    // That last one belongs to uav, and raw must not be used once uav is gone.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
}

TEST_F(ViewTest, CreationHookFailsWithOutOfMemory) {
    auto chosen = Structured(4, 16);
    auto other = Structured(4, 16);
    vc::Buffer* target = chosen.Get();
    // Matches by address rather than by description, since the two buffers are made alike. One
    // hook covers both kinds of view.
    vc::testing::GetHooks().failViewCreation = [target](const vc::Buffer& b) {
        return &b == target;
    };
    const vc::ShaderResourceViewDesc sd{vc::Format::Unknown, vc::SrvDimension::BufferEx, 0, 4, 0};
    const vc::UnorderedAccessViewDesc ud{vc::Format::Unknown, vc::UavDimension::Buffer, 0, 4, 0};
    vc::Ref<vc::ShaderResourceView> srv;
    vc::Ref<vc::UnorderedAccessView> uav;
    EXPECT_EQ(device->CreateShaderResourceView(chosen.Get(), &sd, srv.GetAddressOf()),
              vc::kOutOfMemory);
    EXPECT_EQ(device->CreateUnorderedAccessView(chosen.Get(), &ud, uav.GetAddressOf()),
              vc::kOutOfMemory);
    EXPECT_FALSE(srv);
    EXPECT_FALSE(uav);
    // Shows that the hook, still set, spares the other buffer. srv is empty after the failure
    // above, so its address can be used again.
    EXPECT_EQ(device->CreateShaderResourceView(other.Get(), &sd, srv.GetAddressOf()), vc::kOk);
}

using MapTest = DeviceTest;

// Reading needs read access, writing needs write access and ReadWrite needs both. WriteDiscard
// also depends on the usage: with the same write access it fails on a default buffer and works on
// a dynamic one.
TEST_F(MapTest, NeedsTheMatchingCpuAccess) {
    struct Case {
        Usage usage;
        std::uint32_t access;
        vc::MapType type;
        bool ok;
    } cases[] = {
        {Usage::Default, kRead, vc::MapType::Read, true},
        {Usage::Default, kWrite, vc::MapType::Read, false},
        {Usage::Default, kWrite, vc::MapType::Write, true},
        {Usage::Default, kRead, vc::MapType::Write, false},
        {Usage::Default, kRead | kWrite, vc::MapType::ReadWrite, true},
        {Usage::Default, kWrite, vc::MapType::ReadWrite, false},
        {Usage::Default, kWrite, vc::MapType::WriteDiscard, false},
        {Usage::Dynamic, kWrite, vc::MapType::WriteDiscard, true},
        {Usage::Default, 0, vc::MapType::Read, false},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the trace prints the numbers that tell them apart.
        SCOPED_TRACE(::testing::Message() << "usage " << int(c.usage) << " access " << c.access
                                          << " map " << int(c.type));
        const BufferDesc desc{16, c.usage, kSrv, c.access, 0, 0};
        vc::Ref<vc::Buffer> buffer;
        ASSERT_EQ(device->CreateBuffer(&desc, nullptr, buffer.GetAddressOf()), vc::kOk);
        // Filled with non-null values beforehand, so a null pData after a refused map shows that
        // Map cleared it rather than left it alone.
        vc::MappedSubresource mapped{reinterpret_cast<void*>(0x1), 1, 1};
        EXPECT_EQ(context->Map(buffer.Get(), 0, c.type, 0, &mapped),
                  c.ok ? vc::kOk : vc::kInvalidArg);
        EXPECT_EQ(mapped.pData != nullptr, c.ok);
        if (c.ok) {
            // For a buffer the row pitch is its whole width, 16 bytes here.
            EXPECT_EQ(mapped.rowPitch, 16u);
            // Only a map that worked is paired with an unmap.
            context->Unmap(buffer.Get(), 0);
        }
    }
}

TEST_F(MapTest, OneMappingAtATimeAndWritesKeepTheRest) {
    const std::uint32_t initial[4] = {10, 20, 30, 40};
    auto buffer = Structured(4, 4, kSrv, initial);
    vc::MappedSubresource first{}, second{};
    ASSERT_EQ(context->Map(buffer.Get(), 0, vc::MapType::Write, 0, &first), vc::kOk);
    // A second map fails even though it asks for a different kind of access. The result is kFail
    // rather than kInvalidArg, because the arguments are fine and only the buffer's state is in
    // the way.
    EXPECT_EQ(context->Map(buffer.Get(), 0, vc::MapType::Read, 0, &second), vc::kFail);
    EXPECT_EQ(second.pData, nullptr);
    // Changes the second word only. The read-back must show the other three unchanged, so a Write
    // map has to expose the present contents and not a blank block.
    static_cast<std::uint32_t*>(first.pData)[1] = 21;
    // Must come before ReadBack, which maps the buffer itself.
    context->Unmap(buffer.Get(), 0);
    EXPECT_EQ(ReadBack<std::uint32_t>(buffer.Get()), (std::vector<std::uint32_t>{10, 21, 30, 40}));
    // A buffer has a single subresource, number 0, so index 1 is refused.
    EXPECT_EQ(context->Map(buffer.Get(), 1, vc::MapType::Read, 0, &second), vc::kInvalidArg);
}

TEST_F(MapTest, TheFailureHookChoosesBufferAndKind) {
    auto accumulation = Structured(4, 16);
    accumulation->SetDebugName("accumulation");
    // The hook is given both the buffer and the kind of map, so a test can fail just the read-back
    // of one named buffer. The debug name has to be set before the map for this to match.
    vc::testing::GetHooks().failMap = [](const vc::Buffer& b, vc::MapType type) {
        return b.DebugName() == "accumulation" && type == vc::MapType::Read;
    };
    vc::MappedSubresource mapped{};
    EXPECT_EQ(context->Map(accumulation.Get(), 0, vc::MapType::Read, 0, &mapped), vc::kFail);
    EXPECT_EQ(mapped.pData, nullptr);
    // The same buffer still maps for writing, so the failed read left no mapping behind.
    ASSERT_EQ(context->Map(accumulation.Get(), 0, vc::MapType::Write, 0, &mapped), vc::kOk);
    context->Unmap(accumulation.Get(), 0);
}

using TransferTest = DeviceTest;

// CopyResource returns nothing, so a refused copy shows only in the destination, which keeps its
// zeros.
TEST_F(TransferTest, CopyNeedsEqualSizesAndUnmappedBuffers) {
    const std::uint32_t a[4] = {1, 2, 3, 4};
    auto src = Structured(4, 4, kSrv, a);
    auto dst = Structured(4, 4);
    // 8 bytes against the source's 16. The copy is dropped as a whole and not cut down to the two
    // words that would fit.
    auto small = Structured(2, 4);
    context->CopyResource(small.Get(), src.Get());
    EXPECT_EQ(ReadBack<std::uint32_t>(small.Get()), (std::vector<std::uint32_t>{0, 0}));

    vc::MappedSubresource mapped{};
    ASSERT_EQ(context->Map(src.Get(), 0, vc::MapType::Read, 0, &mapped), vc::kOk);
    // The source is mapped, so this copy does nothing. The same call after the unmap works, which
    // shows that the mapping was the only obstacle.
    context->CopyResource(dst.Get(), src.Get());
    context->Unmap(src.Get(), 0);
    EXPECT_EQ(ReadBack<std::uint32_t>(dst.Get()), (std::vector<std::uint32_t>{0, 0, 0, 0}));

    context->CopyResource(dst.Get(), src.Get());
    EXPECT_EQ(ReadBack<std::uint32_t>(dst.Get()), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST_F(TransferTest, ClearsFillTheViewRangeOnly) {
    auto buffer = Structured(4, 16);
    const float values[4] = {1.5f, -2.0f, 0.25f, 8.0f};
    // The view covers two elements from element 1, which is floats 4 to 11 of the 16. The four
    // values repeat for each 16-byte element, and the elements on either side stay zero. The
    // temporary view lives until the end of the statement, so it outlasts the call.
    context->ClearUnorderedAccessViewFloat(Uav(buffer.Get(), 2, 1).Get(), values);
    const auto floats = ReadBack<float>(buffer.Get());
    const std::vector<float> expected{0,    0,  0,     0, 1.5f, -2, 0.25f, 8,
                                      1.5f, -2, 0.25f, 8, 0,    0,  0,     0};
    EXPECT_EQ(floats, expected);

    const std::uint32_t words[4] = {7, 8, 9, 10};
    // The view covers element 3 alone, which is words 12 to 15. On a structured view the integer
    // clear writes the first value to every word, so the result is 7, 7, 7, 7 and not 7, 8, 9, 10.
    context->ClearUnorderedAccessViewUint(Uav(buffer.Get(), 1, 3).Get(), words);
    const auto after = ReadBack<std::uint32_t>(buffer.Get());
    EXPECT_EQ(std::vector<std::uint32_t>(after.begin() + 12, after.end()),
              (std::vector<std::uint32_t>{7, 7, 7, 7}));
    EXPECT_EQ(after[0], 0u);
}

TEST_F(TransferTest, UpdateSubresourceWholeOrByteRange) {
    auto buffer = Structured(4, 4);
    const std::uint32_t whole[4] = {1, 2, 3, 4};
    context->UpdateSubresource(buffer.Get(), 0, nullptr, whole, 0, 0);
    const std::uint32_t part[2] = {20, 30};
    // For a buffer the box counts bytes from left to right, with the right end excluded: 4 to 12
    // covers words 1 and 2. The source pointer is the start of the new data, not of a full copy,
    // so part[0] lands in word 1.
    const vc::Box box{4, 0, 0, 12, 1, 1};
    context->UpdateSubresource(buffer.Get(), 0, &box, part, 0, 0);
    EXPECT_EQ(ReadBack<std::uint32_t>(buffer.Get()), (std::vector<std::uint32_t>{1, 20, 30, 4}));

    // Ends at byte 20 of a 16-byte buffer. The update is dropped whole, so word 2 keeps 30 and
    // doesn't become part[0], which is 20.
    const vc::Box beyond{8, 0, 0, 20, 1, 1};
    context->UpdateSubresource(buffer.Get(), 0, &beyond, part, 0, 0);
    EXPECT_EQ(ReadBack<std::uint32_t>(buffer.Get())[2], 30u);
}

} // namespace
