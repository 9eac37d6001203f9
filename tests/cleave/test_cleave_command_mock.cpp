// The cleave command's checks and failure paths, with mock hosts that refuse or record calls.
// Strict mocks make any call beyond the expected ones a failure: that is how "asks nothing,
// marks nothing, splits nothing" is checked here.

#include "TimingMessage.h"
#include "cleave/CleaveCommand.h"
#include "cleave/CogLinkedMarking.h"
#include "cleave/LargeSurfaceSplitting.h"
#include "host/Utf16.h"
#include "support/MockHost.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::_;
using testing::AnyNumber;
using testing::NiceMock;
using testing::Return;
using testing::StrictMock;

struct LightEntry {
    std::uint32_t flags;
    bool bReadable = true;
};

// Serves a fixed list of lights for as many reads as the caller makes. Only the flags are filled
// in, and only when the mask asks for them; the other fields of the record stay as the caller set
// them. The list is captured by value, so a temporary may be passed.
void ServeLights(MockHostLevel& level, const std::vector<LightEntry>& lights) {
    EXPECT_CALL(level, GetLightCount())
        .Times(AnyNumber())
        .WillRepeatedly(Return(int(lights.size())));
    EXPECT_CALL(level, GetLight(_, _, _))
        .Times(AnyNumber())
        .WillRepeatedly([lights](int i, HostLightRecord* record, std::uint32_t mask) {
            if (i < 0 || std::size_t(i) >= lights.size() || !lights[std::size_t(i)].bReadable) {
                return -1;
            }
            if (mask & HostMask::kLightFlags) {
                record->flags = lights[std::size_t(i)].flags;
            }
            return 0;
        });
}

struct PreCheckCase {
    const char* name;
    std::vector<LightEntry> lights;
    std::uint32_t bakeFlags;
    bool bTakesPart;
};

TEST(CleaveShadows, PreCheckDecidesWhetherToAskAndTouchesNothingElse) {
    // Taken together, the cases give this rule: the light must be readable, carry 0x40 and carry
    // none of 0x20, 0x4 and 0x8. A point light then needs 0x1000 together with 0x1. A sun, marked
    // 0x2, takes part with that pair or with 0x2000 together with 0x2. So 0x42 passes under 0x2002
    // and 0x1001 but not under 0x2000 alone.
    const std::vector<PreCheckCase> cases = {
        {"no lights", {}, 0x3003, false},
        {"cleave light, no bake flags", {{0x40}}, 0, false},
        {"light without the cleave bit", {{0x0}, {0x2}}, 0x3003, false},
        {"allow-light-cleave without the lights bit", {{0x40}}, 0x1000, false},
        {"lights bit without allow-light-cleave", {{0x40}}, 0x0001, false},
        {"ambient light set to cleave", {{0x60}}, 0x3003, false},
        {"sky light set to cleave", {{0x44}}, 0x3003, false},
        {"anchor set to cleave", {{0x48}}, 0x3003, false},
        {"sun marked ambient", {{0x62}}, 0x3003, false},
        {"point light with sun-only flags", {{0x40}}, 0x2002, false},
        {"sun with allow-sun-cleave but no sun bit", {{0x42}}, 0x2000, false},
        {"unreadable cleave light", {{0x40, false}}, 0x3003, false},
        {"sun with sun flags", {{0x42}}, 0x2002, true},
        {"sun with point-light flags", {{0x42}}, 0x1001, true},
        {"point light with point-light flags", {{0x40}}, 0x1001, true},
        {"point light after others that do not",
         {{0x0}, {0x60}, {0x40, false}, {0x40}},
         0x3003,
         true},
    };
    for (const PreCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        StrictMock<MockHostLevel> level;
        StrictMock<MockHostEditor> host(&level);
        EXPECT_CALL(host, GetLevel()).Times(AnyNumber());
        ServeLights(level, c.lights);
        int asked = 0;
        // Answering No ends the run right after the question, so Declined shows that a light took
        // part and Done that the check found none.
        const AskYesNo answerNo = [&](std::u16string_view title, std::u16string_view text) {
            ++asked;
            EXPECT_EQ(std::u16string(title), u"Warning");
            EXPECT_EQ(Utf16ToUtf8(std::u16string(text)),
                      "One or more lights are set to cleave. This is a destructive process and "
                      "may take a long time. Do you want to proceed?");
            return false;
        };
        EXPECT_EQ(CleaveShadows(host, c.bakeFlags, {}, true, answerNo),
                  c.bTakesPart ? CleaveEnd::Declined : CleaveEnd::Done);
        EXPECT_EQ(asked, c.bTakesPart ? 1 : 0);
    }
}

TEST(CleaveShadows, ScanStopsAtTheFirstLightThatTakesPart) {
    StrictMock<MockHostLevel> level;
    StrictMock<MockHostEditor> host(&level);
    EXPECT_CALL(host, GetLevel()).Times(AnyNumber());
    EXPECT_CALL(level, GetLightCount()).WillOnce(Return(3));
    // The failed read of light 0 must not end the scan, which goes on to light 1. The mask has to
    // be exactly the flags bit, as the check needs nothing else from the record.
    EXPECT_CALL(level, GetLight(0, _, HostMask::kLightFlags)).WillOnce(Return(-1));
    EXPECT_CALL(level, GetLight(1, _, HostMask::kLightFlags))
        .WillOnce([](int, HostLightRecord* r, std::uint32_t) {
            r->flags = 0x40;
            return 0;
        });
    // Light 2 is never read, and a null ask service counts as No.
    EXPECT_EQ(CleaveShadows(host, 0x1001, {}, true, AskYesNo{}), CleaveEnd::Declined);
}

TEST(CleaveShadows, WithoutAskFirstTheQuestionIsNeverPut) {
    NiceMock<MockHostLevel> level;
    NiceMock<MockHostEditor> host(&level);
    ServeLights(level, {{0x40}}); // range 0: passes the check, then cleaves nothing
    bool bAsked = false;
    const AskYesNo ask = [&](std::u16string_view, std::u16string_view) {
        bAsked = true;
        return false;
    };
    // The fourth argument turns the question off. The service would say No, so Done shows that its
    // answer had no part in the run.
    EXPECT_EQ(CleaveShadows(host, 0x3003, {}, false, ask), CleaveEnd::Done);
    EXPECT_FALSE(bAsked);
}

TEST(CleaveShadows, RunPostsTimingMessageThenNotifiesOnce) {
    NiceMock<MockHostLevel> level;
    NiceMock<MockHostEditor> host(&level);
    ServeLights(level, {{0x40}, {0x42}});
    std::vector<std::pair<int, std::string>> messages;
    int notified = 0;
    // A message arriving after the notification fails here, since by then the counter is 1. That
    // pins the order, which separate counts of the two calls could not show.
    ON_CALL(host, PrintMessage(_, _)).WillByDefault([&](int lvl, const char16_t* text) {
        EXPECT_EQ(notified, 0) << "message after the geometry notification";
        messages.emplace_back(lvl, Utf16ToUtf8(text));
    });
    EXPECT_CALL(host, NotifyGeometryChanged()).WillOnce([&] { ++notified; });
    const AskYesNo yes = [](std::u16string_view, std::u16string_view) { return true; };
    EXPECT_EQ(CleaveShadows(host, 0x3003, {}, true, yes), CleaveEnd::Done);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 0);
    EXPECT_TRUE(TimingMessageSeconds(messages[0].second).has_value()) << messages[0].second;
    EXPECT_EQ(notified, 1);
}

TEST(CleaveShadows, MissingLevelDoesNothing) {
    StrictMock<MockHostEditor> host(nullptr);
    EXPECT_CALL(host, GetLevel()).Times(AnyNumber());
    // An empty service counts as No and would give Declined, so Done proves that the run ended
    // before the question.
    EXPECT_EQ(CleaveShadows(host, 0x3003, {}, true, AskYesNo{}), CleaveEnd::Done);
}

TEST(RunCleaveAll, RefusedUndoStopsSilentlyButSetsTheFlags) {
    StrictMock<MockHostLevel> level;
    StrictMock<MockHostEditor> host(&level);
    EXPECT_CALL(host, GetLevel()).Times(AnyNumber());
    EXPECT_CALL(host, StartUndo(_)).WillOnce([](const char16_t* label) {
        EXPECT_EQ(std::u16string(label), u"Veltrane Cleave All");
        return -1;
    });
    // The old value is overwritten even though the undo step is refused. Merging the bits would
    // give 0x3007, while 0x3003 is expected.
    std::uint32_t bakeFlags = 0x5;
    RunCleaveAll(host, bakeFlags, {});
    EXPECT_EQ(bakeFlags, 0x3003u);
}

TEST(RunCleaveAll, RegistersEverySectorBeforeReadingLights) {
    StrictMock<MockHostLevel> level;
    StrictMock<MockHostEditor> host(&level);
    EXPECT_CALL(host, GetLevel()).Times(AnyNumber());
    // Undo records have to be taken while the sectors are still unchanged, so they come before the
    // first look at the lights. Each sector is registered once, in rising order, and the count of
    // 0 lights then ends the run without further calls.
    testing::Sequence order;
    EXPECT_CALL(host, StartUndo(_)).InSequence(order).WillOnce(Return(0));
    EXPECT_CALL(level, GetSectorCount()).InSequence(order).WillOnce(Return(3));
    EXPECT_CALL(host, AddUndoSector(0, 0, 2)).InSequence(order);
    EXPECT_CALL(host, AddUndoSector(1, 0, 2)).InSequence(order);
    EXPECT_CALL(host, AddUndoSector(2, 0, 2)).InSequence(order);
    EXPECT_CALL(level, GetLightCount()).InSequence(order).WillOnce(Return(0));
    std::uint32_t bakeFlags = 0;
    RunCleaveAll(host, bakeFlags, {});
    EXPECT_EQ(bakeFlags, 0x3003u);
}

// One sector with one surface of 30 corners on a circle; the host refuses every split (or one
// read fails), so the surface stays too large through all passes.
struct RefusingSplitHost {
    // Sets its answers with ON_CALL, so a test can replace a single one afterwards: the newest
    // matching ON_CALL wins.
    RefusingSplitHost() : host(&level) {
        ON_CALL(level, GetSectorCount()).WillByDefault(Return(1));
        ON_CALL(level, GetSurfaceCount(0)).WillByDefault(Return(1));
        ON_CALL(level, GetSurfaceVertexCount(0, 0)).WillByDefault(Return(30));
        ON_CALL(level, GetSurface(_, _, _, _)).WillByDefault(Return(0));
        ON_CALL(level, GetSurfaceVertex(0, 0, _)).WillByDefault([](int, int, int k) { return k; });
        // The step is 2 pi / 30, so the 30 corners go round the unit circle once and corner 15
        // lands at about (-1, 0, 0).
        ON_CALL(level, GetVertexPosition(0, _, _, _, _))
            .WillByDefault([](int, int v, double* x, double* y, double* z) {
                *x = std::cos(v * 0.2094395);
                *y = std::sin(v * 0.2094395);
                *z = 0.0;
                return 0;
            });
        ON_CALL(level, GetSurfaceNormal(0, 0, _)).WillByDefault([](int, int, double n[3]) {
            n[0] = 0.0;
            n[1] = 0.0;
            n[2] = 1.0;
            return 0;
        });
        // Reports success without writing the coordinates, so the caller keeps the values it
        // started with.
        ON_CALL(host, GetSurfaceCenter(0, 0, _, _, _)).WillByDefault(Return(0));
        ON_CALL(host, SplitSurface(_, _, _, _, _, _)).WillByDefault(Return(-1));
        // The handler captures this, so the struct must stay at one address while the mocks are in
        // use.
        ON_CALL(host, PrintMessage(_, _)).WillByDefault([this](int lvl, const char16_t* text) {
            messages.emplace_back(lvl, Utf16ToUtf8(text));
        });
    }

    // Declared before host, which takes its address: members are built in this order and destroyed
    // in reverse.
    NiceMock<MockHostLevel> level;
    NiceMock<MockHostEditor> host;
    std::vector<std::pair<int, std::string>> messages;
};

TEST(SplitLargeSurfaces, WarnsAfterTenPassesWithoutACountMessage) {
    RefusingSplitHost t;
    auto& host = t.host;
    auto& messages = t.messages;
    // There is one attempt per pass: the refused surface keeps its 30 corners, so each of the 10
    // passes finds it again. Without a successful split there is nothing to count, and the warning
    // is the one message.
    EXPECT_CALL(host, SplitSurface(0, 0, _, _, _, _)).Times(10);
    SplitLargeSurfaces(host);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 1);
    EXPECT_EQ(messages[0].second,
              "Some surfaces still have more than 24 vertices after 10 passes of splitting.");
}

TEST(SplitLargeSurfaces, UnreadableSurfaceIsSkippedButStillCounted) {
    struct Case {
        const char* name;
        std::function<void(RefusingSplitHost&)> breakIt;
    };
    // Each entry breaks one read that the cut plane is built from. Vertex 15 is the middle corner
    // because 30 / 2 = 15.
    const Case cases[] = {
        {"record",
         [](RefusingSplitHost& t) {
             ON_CALL(t.level, GetSurface(_, _, _, _)).WillByDefault(Return(-1));
         }},
        {"centre",
         [](RefusingSplitHost& t) {
             ON_CALL(t.host, GetSurfaceCenter(_, _, _, _, _)).WillByDefault(Return(-1));
         }},
        {"normal",
         [](RefusingSplitHost& t) {
             ON_CALL(t.level, GetSurfaceNormal(_, _, _)).WillByDefault(Return(-1));
         }},
        {"middle corner",
         [](RefusingSplitHost& t) {
             ON_CALL(t.level, GetVertexPosition(_, 15, _, _, _)).WillByDefault(Return(-1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingSplitHost t;
        c.breakIt(t);
        EXPECT_CALL(t.host, SplitSurface(_, _, _, _, _, _)).Times(0);
        SplitLargeSurfaces(t.host);
        // The pass still met a surface above 24 corners, so the warning comes after 10 passes.
        ASSERT_EQ(t.messages.size(), 1u);
        EXPECT_EQ(t.messages[0].first, 1);
    }
}

TEST(SplitLargeSurfaces, CutPlaneHoldsTheNormalAndTheMiddleCorner) {
    RefusingSplitHost t;
    auto& host = t.host;
    // The centre the host reports is (0, 0, 0); the middle corner is corner 15 at angle pi.
    double cut[3] = {};
    // The plane's point must equal the centre exactly, while the normal is compared later with a
    // tolerance. The handler copies the normal because the pointer belongs to the caller and may
    // not outlive the call.
    EXPECT_CALL(host, SplitSurface(0, 0, _, 0.0, 0.0, 0.0))
        .Times(10)
        .WillRepeatedly([&](int, int, const double n[3], double, double, double) {
            cut[0] = n[0];
            cut[1] = n[1];
            cut[2] = n[2];
            return -1;
        });
    // The rounded step puts corner 15 at angle 3.1415925, about 1.5e-7 short of pi, which tilts
    // the normal by the same amount. The tolerance of 1e-6 allows for that.
    SplitLargeSurfaces(host);
    // normal (0, 0, 1) x (M - K) with M = (-1, 0, 0): (0, -1, 0), unit length.
    EXPECT_NEAR(cut[0], 0.0, 1e-6);
    EXPECT_NEAR(cut[1], -1.0, 1e-6);
    EXPECT_NEAR(cut[2], 0.0, 1e-6);
}

TEST(ParseSymbolInteger, ReadsLikeTheStandardConversionWithoutOverflow) {
    struct Case {
        const char16_t* text;
        std::int64_t expected;
    };
    // White space and one sign may come before the digits, and reading stops at the first other
    // character. In " - 5" a space parts the sign from the digit, so no number is found and the
    // result is 0, as it is for null.
    const Case cases[] = {
        {u"6", 6},   {u"  42", 42}, {u"\t+7", 7}, {u"-3", -3}, {u"12abc", 12},
        {u"abc", 0}, {u"", 0},      {u" - 5", 0}, {u"0", 0},   {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? Utf16ToUtf8(c.text) : std::string("null"));
        EXPECT_EQ(ParseSymbolInteger(c.text), c.expected);
    }
    // Far beyond any integer type: saturates instead of wrapping round to a small or negative
    // number that might name a real surface.
    EXPECT_GT(ParseSymbolInteger(u"99999999999999999999999999999999"), std::int64_t(1) << 40);
    // The bounds leave the exact saturation value open and fix only its sign and great size.
    EXPECT_LT(ParseSymbolInteger(u"-99999999999999999999999999999999"), -(std::int64_t(1) << 40));
}

} // namespace
