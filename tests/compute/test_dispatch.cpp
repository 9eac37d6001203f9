// Kernel programs, bytecode, bindings and dispatch.

#include "ComputeTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// Four words make 16 bytes; pad is there because a constant buffer's size must be a multiple of
// 16.
struct GridConstants {
    std::uint32_t groupsX, groupsY, groupsZ, pad;
};

// Each group adds one to its own counter (u0) and records which slots it saw (u1).
void StampGroups(const vc::KernelBindings& b, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    const auto* grid = static_cast<const GridConstants*>(b.constants);
    // x runs fastest, then y, then z. In a 37 by 5 by 3 grid, group (1, 2, 1) gets 1 + 37 * (2 + 5
    // * 1) = 260. No two groups share an index, so the plain increment below needs no atomics.
    const std::uint32_t index = x + grid->groupsX * (y + grid->groupsY * z);
    static_cast<std::uint32_t*>(b.uav[0].data)[index] += 1;
    // Packs the group's position into one word, so (1, 2, 1) gives 0x00010201. This stays
    // unambiguous while y and z are below 256.
    static_cast<std::uint32_t*>(b.uav[1].data)[index] = (x << 16) | (y << 8) | z;
}

// Group 0 copies what t0..t7 and u0 show into u1: per slot its element count, its stride and
// its first word (or 0xffffffff when empty).
void DescribeBindings(const vc::KernelBindings& b, std::uint32_t x, std::uint32_t, std::uint32_t) {
    // Other groups return at once, so parallel groups never write the same output words.
    if (x != 0) {
        return;
    }
    // Three words per slot fill words 0 to 23, and words 24 and 25 follow, so u1 must hold at
    // least 26 words.
    auto* out = static_cast<std::uint32_t*>(b.uav[1].data);
    for (int slot = 0; slot < 8; ++slot) {
        const vc::BoundResource& r = b.srv[slot];
        out[3 * slot + 0] = r.elementCount;
        out[3 * slot + 1] = r.stride;
        out[3 * slot + 2] = r.data ? *static_cast<const std::uint32_t*>(r.data) : 0xffffffffu;
    }
    // An unbound u0 gets a marker, so it can't be mistaken for a view with no elements.
    out[24] = b.uav[0].data ? b.uav[0].elementCount : 0xffffffffu;
    out[25] = b.constantsSize;
}

// The two versions add 1 and 100, so the total tells how often each one ran.
std::atomic<int> g_replacedRuns{0};
void FirstVersion(const vc::KernelBindings&, std::uint32_t, std::uint32_t, std::uint32_t) {
    g_replacedRuns += 1;
}
void SecondVersion(const vc::KernelBindings&, std::uint32_t, std::uint32_t, std::uint32_t) {
    g_replacedRuns += 100;
}

// A prepare step that doubles t0's first word, once per dispatch; each group copies what it was
// given into its own element of u0.
std::atomic<int> g_prepareCalls{0};
// A weak pointer watches the prepared value without keeping it alive, so a test can tell whether
// the dispatch let go of it.
std::weak_ptr<const void> g_lastPrepared;
// Reads t0 without checking it, so a shader using this step needs a buffer bound there. The result
// is handed over as an untyped shared pointer, which still frees the right type.
std::shared_ptr<const void> DoubleFirstWord(const vc::KernelBindings& b) {
    g_prepareCalls += 1;
    auto derived =
        std::make_shared<std::uint32_t>(2 * *static_cast<const std::uint32_t*>(b.srv[0].data));
    g_lastPrepared = derived;
    return derived;
}
// Writes the marker 0xffffffff when there is no prepared value, so a skipped prepare step shows in
// the output.
void CopyPrepared(const vc::KernelBindings& b, std::uint32_t x, std::uint32_t, std::uint32_t) {
    static_cast<std::uint32_t*>(b.uav[0].data)[x] =
        b.prepared ? *static_cast<const std::uint32_t*>(b.prepared) : 0xffffffffu;
}

class DispatchTest : public DeviceTest {
protected:
    void SetUp() override {
        // Runs first, since it creates the device and context that the helpers below use.
        DeviceTest::SetUp();
        vc::RegisterKernelProgram({"test.stamp", &StampGroups});
        vc::RegisterKernelProgram({"test.describe", &DescribeBindings});
    }

    // The bytecode holds just the program's name, which is looked up when the shader is created,
    // so the program must be registered before this is called.
    vc::Ref<vc::ComputeShader> Shader(const char* name) {
        const auto code = vc::MakeKernelBytecode(name);
        vc::Ref<vc::ComputeShader> shader;
        EXPECT_EQ(
            device->CreateComputeShader(code.data(), code.size(), nullptr, shader.GetAddressOf()),
            vc::kOk);
        return shader;
    }

    // The update has no box and reads size bytes from data. The size must be a multiple of 16 or
    // the creation fails.
    vc::Ref<vc::Buffer> Constants(const void* data, std::uint32_t size) {
        const vc::BufferDesc desc{size, vc::Usage::Default, vc::Bind_ConstantBuffer, 0, 0, 0};
        vc::Ref<vc::Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, buffer.GetAddressOf()), vc::kOk);
        context->UpdateSubresource(buffer.Get(), 0, nullptr, data, 0, 0);
        return buffer;
    }

    // Runs test.stamp over a grid and returns the counters and stamps.
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> Stamp(GridConstants grid) {
        // One 32-bit word per group in each buffer. Fresh buffers start at zero, so a count of 1
        // means that group ran exactly once.
        const std::uint32_t n = grid.groupsX * grid.groupsY * grid.groupsZ;
        auto counts = Structured(n, 4);
        auto stamps = Structured(n, 4);
        auto cb = Constants(&grid, sizeof grid);
        auto shader = Shader("test.stamp");
        auto countView = Uav(counts.Get(), n);
        auto stampView = Uav(stamps.Get(), n);
        vc::Buffer* cbs[1] = {cb.Get()};
        vc::UnorderedAccessView* uavs[2] = {countView.Get(), stampView.Get()};
        context->CSSetShader(shader.Get());
        context->CSSetConstantBuffers(0, 1, cbs);
        context->CSSetUnorderedAccessViews(0, 2, uavs, nullptr);
        context->Dispatch(grid.groupsX, grid.groupsY, grid.groupsZ);
        // The bindings stay in place after the dispatch. Reading back works all the same, and the
        // next call to Stamp replaces them.
        return {ReadBack<std::uint32_t>(counts.Get()), ReadBack<std::uint32_t>(stamps.Get())};
    }
};

// 37 * 5 * 3 makes 555 groups. Three different sizes expose swapped axes, and each count must be 1
// whichever way the groups are shared out among workers.
TEST_F(DispatchTest, RunsEveryGroupExactlyOnceWhateverTheWorkerCount) {
    const GridConstants grid{37, 5, 3, 0};
    for (int workers : {1, 2, 0}) {
        SCOPED_TRACE(workers);
        vc::SetWorkerThreads(workers);
        EXPECT_EQ(vc::GetWorkerThreads(), workers);
        const auto [counts, stamps] = Stamp(grid);
        ASSERT_EQ(counts.size(), 37u * 5 * 3);
        for (std::uint32_t z = 0; z < 3; ++z) {
            for (std::uint32_t y = 0; y < 5; ++y) {
                for (std::uint32_t x = 0; x < 37; ++x) {
                    const std::uint32_t i = x + 37 * (y + 5 * z);
                    ASSERT_EQ(counts[i], 1u) << x << "," << y << "," << z;
                    ASSERT_EQ(stamps[i], (x << 16) | (y << 8) | z);
                }
            }
        }
    }
}

TEST_F(DispatchTest, AnObserverSeesTheProgressAndChangesNothing) {
    const GridConstants grid{37, 5, 3, 0};
    const std::uint64_t total = 37u * 5 * 3;
    // Reference run without an observer, at the worker count SetUp left. Later runs must match it
    // exactly.
    const auto [plainCounts, plainStamps] = Stamp(grid);
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        vc::SetWorkerThreads(workers);
        // Filled from the observer without a lock, which works only because the context never
        // calls the observer from two threads at once. The inside counter checks that promise.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::vector<std::thread::id> threads;
        std::atomic<int> inside{0};
        bool overlapped = false;
        context->SetDispatchObserver(
            [&](std::string_view program, std::uint64_t done, std::uint64_t all) {
                // fetch_add returns the earlier count, so anything but zero means another call had
                // not finished yet.
                overlapped = overlapped || inside.fetch_add(1) != 0;
                EXPECT_EQ(program, "test.stamp");
                seen.emplace_back(done, all);
                threads.push_back(std::this_thread::get_id());
                inside.fetch_sub(1);
                return true;
            },
            std::chrono::milliseconds(0));
        const auto [counts, stamps] = Stamp(grid);
        // The observer refers to local variables, so it has to be removed before they go out of
        // scope at the end of this pass.
        context->SetDispatchObserver({});
        EXPECT_EQ(counts, plainCounts);
        EXPECT_EQ(stamps, plainStamps);
        EXPECT_FALSE(overlapped);
        // Every group reports when the interval is zero: the first and last on the dispatching
        // thread, the others in between, never going back.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), std::make_pair(std::uint64_t{0}, total));
        EXPECT_EQ(seen.back(), std::make_pair(total, total));
        EXPECT_EQ(threads.front(), std::this_thread::get_id());
        EXPECT_EQ(threads.back(), std::this_thread::get_id());
        // Leaves out the first and last reports, which were checked above. The ones between must
        // rise strictly and stay below the total, even when they come from different workers.
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
            EXPECT_GT(seen[i].first, seen[i - 1].first);
            EXPECT_LT(seen[i].first, total);
        }
        if (workers == 1) {
            EXPECT_EQ(seen.size(), total + 1); // done = 0, then one per group; the last is the end
        }
    }
}

// A false answer cancels the groups that haven't started. The context counts a dispatch as
// cancelled only if some groups were left out, so saying stop at the final report counts as 0.
TEST_F(DispatchTest, AnObserverThatSaysStopCancelsTheRestAndTheContextCountsIt) {
    const GridConstants grid{37, 5, 3, 0};
    const std::uint64_t total = 37u * 5 * 3;
    struct Case {
        const char* name;
        std::uint64_t stopAt; // the first progress report answered with false
        std::uint64_t cancelled;
    };
    // Stopping at the end report changes nothing: every group has run by then.
    for (const int workers : {1, 2}) {
        vc::SetWorkerThreads(workers);
        for (const Case& c : {Case{"before the first group", 0, 1},
                              Case{"while the groups run", 1, 1}, Case{"at the end", total, 0}}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            // The counter belongs to the context and keeps growing from case to case, so only the
            // difference is compared.
            const std::uint64_t before = context->CancelledDispatches();
            std::uint64_t stoppedAt = 0;
            context->SetDispatchObserver(
                [&](std::string_view, std::uint64_t done, std::uint64_t) {
                    // Lets reports below the limit pass and stops at the first that reaches it.
                    // With stopAt 1 the opening report of 0 goes on and the next one stops, and
                    // stoppedAt records the progress actually seen.
                    if (done < c.stopAt) {
                        return true;
                    }
                    stoppedAt = done;
                    return false;
                },
                std::chrono::milliseconds(0));
            const auto [counts, stamps] = Stamp(grid);
            context->SetDispatchObserver({});
            EXPECT_EQ(context->CancelledDispatches() - before, c.cancelled);
            const auto ran =
                static_cast<std::uint64_t>(std::count(counts.begin(), counts.end(), 1u));
            // Together with the count of ones this covers every group: each ran once or not at
            // all, and none was left with another value.
            EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u),
                      static_cast<std::ptrdiff_t>(total - ran));
            if (!c.cancelled) {
                EXPECT_EQ(ran, total);
            } else if (workers == 1) {
                // One thread stops right after the group whose report was answered.
                EXPECT_EQ(ran, stoppedAt);
            } else {
                // The other worker may finish groups while the answer is on its way.
                EXPECT_GE(ran, stoppedAt);
            }
        }
    }
}

TEST_F(DispatchTest, ShowsTheBoundViewsToTheProgram) {
    const std::uint32_t words[6] = {100, 101, 102, 103, 104, 105};
    // Built by hand because Structured would add the structured flag, and a typed view needs a
    // plain buffer.
    auto typed = [&] {
        const vc::BufferDesc d{24, vc::Usage::Default, vc::Bind_ShaderResource, 0, 0, 0};
        vc::Ref<vc::Buffer> b;
        EXPECT_EQ(device->CreateBuffer(&d, words, b.GetAddressOf()), vc::kOk);
        return b;
    }();
    // The same 24 bytes seen as three 8-byte records, so record 1 starts at word 2.
    auto records = Structured(3, 8, vc::Bind_ShaderResource, words);
    auto out = Structured(32, 4);
    auto target = Structured(5, 16);
    const std::uint32_t cbData[8] = {};
    auto cb = Constants(cbData, 32);

    // Srv takes the count before the first element: four words starting at word 2. Both this view
    // and the record view below begin with 102, reached by two different strides, which shows that
    // the offset is scaled by the element size.
    auto typedView = Srv(typed.Get(), 4, 2, vc::Format::R32_UInt);
    auto recordView = Srv(records.Get(), 2, 1);
    auto targetView = Uav(target.Get(), 5);
    auto outView = Uav(out.Get(), 32);
    // Slots not filled in stay null and are bound as empty, so the test can check t5.
    vc::ShaderResourceView* srvs[8] = {};
    srvs[0] = typedView.Get();
    srvs[3] = recordView.Get();
    vc::UnorderedAccessView* uavs[2] = {targetView.Get(), outView.Get()};
    vc::Buffer* cbs[1] = {cb.Get()};
    auto shader = Shader("test.describe");
    context->CSSetShader(shader.Get());
    context->CSSetShaderResources(0, 8, srvs);
    context->CSSetUnorderedAccessViews(0, 2, uavs, nullptr);
    context->CSSetConstantBuffers(0, 1, cbs);
    context->Dispatch(1, 1, 1);

    const auto seen = ReadBack<std::uint32_t>(out.Get());
    EXPECT_EQ(seen[0], 4u); // t0: four words from the third
    EXPECT_EQ(seen[1], 4u);
    EXPECT_EQ(seen[2], 102u);
    EXPECT_EQ(seen[9], 2u); // t3: two 8-byte records from the second
    EXPECT_EQ(seen[10], 8u);
    EXPECT_EQ(seen[11], 102u);
    EXPECT_EQ(seen[3 * 5 + 2], 0xffffffffu); // t5 empty
    // u0's element count, five 16-byte elements, followed by the constant buffer's size in bytes.
    EXPECT_EQ(seen[24], 5u);
    EXPECT_EQ(seen[25], 32u);
}

TEST_F(DispatchTest, ABufferBoundForWritingCannotAlsoBeRead) {
    auto shared = Structured(4, 4);
    auto out = Structured(32, 4);
    auto shader = Shader("test.describe");
    context->CSSetShader(shader.Get());
    // Both views refer to the same buffer, and creating them together is allowed. The conflict
    // arises only when they are bound.
    auto sharedRead = Srv(shared.Get(), 4);
    auto sharedWrite = Uav(shared.Get(), 4);
    auto outView = Uav(out.Get(), 32);
    vc::ShaderResourceView* srvs[1] = {sharedRead.Get()};
    // Starts at slot 7, so the single view goes to t7. The program reports that slot's first word
    // at 3 * 7 + 2 = 23.
    context->CSSetShaderResources(7, 1, srvs);
    // Binding it for writing takes it out of t7...
    vc::UnorderedAccessView* uavs[2] = {sharedWrite.Get(), outView.Get()};
    context->CSSetUnorderedAccessViews(0, 2, uavs, nullptr);
    context->Dispatch(1, 1, 1);
    EXPECT_EQ(ReadBack<std::uint32_t>(out.Get())[3 * 7 + 2], 0xffffffffu);
    // ...and while it is bound for writing it cannot be put back.
    context->CSSetShaderResources(7, 1, srvs);
    context->Dispatch(1, 1, 1);
    // The bind call above has no result to check, so the slot still reading as empty is the
    // evidence that it was refused.
    EXPECT_EQ(ReadBack<std::uint32_t>(out.Get())[3 * 7 + 2], 0xffffffffu);
}

// Dispatch reports nothing when it declines to run, so the counters tell the story: they stay 0
// through two calls and change on the third.
TEST_F(DispatchTest, DoesNothingWithoutAShaderOrWhileABoundBufferIsMapped) {
    const GridConstants grid{4, 1, 1, 0};
    auto counts = Structured(4, 4);
    auto stamps = Structured(4, 4);
    auto cb = Constants(&grid, sizeof grid);
    auto countView = Uav(counts.Get(), 4);
    auto stampView = Uav(stamps.Get(), 4);
    vc::Buffer* cbs[1] = {cb.Get()};
    vc::UnorderedAccessView* uavs[2] = {countView.Get(), stampView.Get()};
    context->CSSetConstantBuffers(0, 1, cbs);
    context->CSSetUnorderedAccessViews(0, 2, uavs, nullptr);
    context->Dispatch(4, 1, 1); // no shader yet
    EXPECT_EQ(ReadBack<std::uint32_t>(counts.Get())[0], 0u);

    auto shader = Shader("test.stamp");
    context->CSSetShader(shader.Get());
    vc::MappedSubresource mapped{};
    // Maps the stamps and then checks the counters: one mapped buffer stops the whole dispatch,
    // not just the writes to that buffer.
    ASSERT_EQ(context->Map(stamps.Get(), 0, vc::MapType::Read, 0, &mapped), vc::kOk);
    context->Dispatch(4, 1, 1);
    context->Unmap(stamps.Get(), 0);
    EXPECT_EQ(ReadBack<std::uint32_t>(counts.Get())[0], 0u);

    context->Dispatch(4, 1, 1);
    // The count is 1 and not more, so the earlier calls were dropped and not put off until later.
    EXPECT_EQ(ReadBack<std::uint32_t>(counts.Get())[3], 1u);
}

// Spoils good bytecode in one way at a time. The name must be known and not empty, and the length
// must match exactly, since a missing byte and an extra one are both refused.
TEST_F(DispatchTest, OnlyWellFormedBytecodeOfAKnownProgramMakesAShader) {
    auto good = vc::MakeKernelBytecode("test.stamp");
    auto unknown = vc::MakeKernelBytecode("test.nobody");
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    auto badMagic = good;
    // Flips every bit of the first byte, so the value is sure to change.
    badMagic[0] ^= 0xff;
    auto badVersion = good;
    badVersion[4] += 1;
    auto longer = good;
    longer.push_back('x');
    const auto empty = vc::MakeKernelBytecode("");
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* code;
        // Kept apart from the vector so that the last case can pass valid data with a length of
        // zero.
        std::size_t length;
    } cases[] = {
        {"unknown name", &unknown, unknown.size()},
        {"truncated", &truncated, truncated.size()},
        {"bad magic", &badMagic, badMagic.size()},
        {"bad version", &badVersion, badVersion.size()},
        {"trailing bytes", &longer, longer.size()},
        {"empty name", &empty, empty.size()},
        {"zero length", &good, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::Ref<vc::ComputeShader> shader;
        EXPECT_EQ(
            device->CreateComputeShader(c.code->data(), c.length, nullptr, shader.GetAddressOf()),
            vc::kInvalidArg);
        EXPECT_FALSE(shader);
    }
    // Stays empty through the refused calls below, so the same pointer serves for the one that
    // succeeds.
    vc::Ref<vc::ComputeShader> shader;
    EXPECT_EQ(device->CreateComputeShader(nullptr, good.size(), nullptr, shader.GetAddressOf()),
              vc::kInvalidArg);
    // Any non-null linkage pointer is refused, even with good bytecode; its value plays no part.
    int linkage = 0;
    EXPECT_EQ(
        device->CreateComputeShader(good.data(), good.size(), &linkage, shader.GetAddressOf()),
        vc::kInvalidArg);
    EXPECT_EQ(device->CreateComputeShader(good.data(), good.size(), nullptr, shader.GetAddressOf()),
              vc::kOk);
    EXPECT_EQ(shader->ProgramName(), "test.stamp");
}

TEST_F(DispatchTest, TheShaderCreationHookFailsNamedPrograms) {
    vc::testing::GetHooks().failShaderCreation = [](std::string_view name) {
        return name == "test.describe";
    };
    const auto failing = vc::MakeKernelBytecode("test.describe");
    vc::Ref<vc::ComputeShader> shader;
    EXPECT_EQ(
        device->CreateComputeShader(failing.data(), failing.size(), nullptr, shader.GetAddressOf()),
        vc::kFail);
    EXPECT_FALSE(shader);
    // Shader checks the result itself, so this call proves that the hook spares other names. The
    // returned shader is dropped at once.
    Shader("test.stamp");
}

// A shader keeps the function that was registered when it was created, so the older shader still
// runs the first version after the name has been given a new one.
TEST_F(DispatchTest, ReRegisteringAffectsOnlyShadersMadeAfterwards) {
    vc::RegisterKernelProgram({"test.replaced", &FirstVersion});
    auto before = Shader("test.replaced");
    vc::RegisterKernelProgram({"test.replaced", &SecondVersion});
    auto after = Shader("test.replaced");
    // The counter is global and keeps its value between runs of the test, so it is cleared here.
    g_replacedRuns = 0;
    vc::SetWorkerThreads(1);
    context->CSSetShader(before.Get());
    context->Dispatch(1, 1, 1);
    context->CSSetShader(after.Get());
    context->Dispatch(1, 1, 1);
    // One run of each version gives 1 + 100. If the older shader had picked up the new function,
    // the total would be 200.
    EXPECT_EQ(g_replacedRuns.load(), 101);
}

// The input word 21 is doubled once to 42, and 64 groups each copy it to their own element. Doing
// the doubling in the prepare step means the groups share one result.
TEST_F(DispatchTest, APrepareStepRunsOncePerDispatchAndEveryGroupSeesItsResult) {
    vc::RegisterKernelProgram({"test.prepared", &CopyPrepared, &DoubleFirstWord});
    const std::uint32_t word = 21;
    auto input = Structured(1, 4, vc::Bind_ShaderResource, &word);
    auto output = Structured(64, 4);
    auto inputView = Srv(input.Get(), 1);
    auto outputView = Uav(output.Get(), 64);
    vc::ShaderResourceView* srvs[1] = {inputView.Get()};
    vc::UnorderedAccessView* uavs[1] = {outputView.Get()};
    auto shader = Shader("test.prepared");
    context->CSSetShader(shader.Get());
    context->CSSetShaderResources(0, 1, srvs);
    context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    g_prepareCalls = 0;
    // Two workers, so the prepared value has to reach groups on different threads.
    vc::SetWorkerThreads(2);
    context->Dispatch(64, 1, 1);
    EXPECT_EQ(g_prepareCalls.load(), 1);
    EXPECT_EQ(ReadBack<std::uint32_t>(output.Get()), std::vector<std::uint32_t>(64, 42u));
    // The weak pointer has expired, so the dispatch kept no reference to the prepared value after
    // its groups were done.
    EXPECT_TRUE(g_lastPrepared.expired()) << "released when the dispatch ends";
    // One zero size means no groups at all, so the prepare step must not run and the call count
    // stays at 1.
    context->Dispatch(0, 1, 1);
    EXPECT_EQ(g_prepareCalls.load(), 1) << "nothing to prepare for an empty dispatch";
}

} // namespace
