/*
 * Runs UpdateFrame over every transition style and checks the screen it leaves, the rectangles it
 * invalidates and the order of handler events. Each test builds a FrameContext over a new picture,
 * an old picture and a fresh screen, then compares the screen and the recorded calls with expected
 * pixels. Tests that compare two renders of a style that draws from the shared Random generator
 * set its state first, so both draw the same values.
 */
#include "TestPictures.h"
#include "transition/Random.h"
#include "transition/UpdateFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gfx::Bitmap;
using gfx::Color;
using gfx::Rect;
using namespace transition;

namespace {

// The old picture's colour, unlike the screen's starting grey, so a screen equal to the old
// picture means the composer drew it there.
constexpr Color OldColour { 10, 20, 30 };

// What one UpdateFrame call left behind: the screen, the progress after the call, every
// invalidated rectangle in call order, and the names of the handlers it called.
struct Rendered {
    Bitmap screen;
    uint8_t progress = 0;
    std::vector<Rect> invalidated;
    std::vector<std::string> events;
};

// Builds a context over the two pictures and composes one frame. When handlers is true, recording
// handlers replace any `before` passed in. The lambdas capture `out` by reference, so `ctx` must
// not outlive this call.
Rendered render(const Bitmap& picture, const Bitmap& old, int style, int progress, int step = 4,
                bool handlers = false, CustomDrawHandler before = nullptr)
{
    Rendered out;
    // A grey unlike both pictures, so any pixel the composer leaves unwritten shows up in
    // comparisons.
    out.screen = solidPicture(old.width(), old.height(), { 7, 7, 7 }); // the last frame, whatever it was
    FrameContext ctx;
    ctx.oldScreen = &old;
    ctx.picture = &picture;
    ctx.screen = &out.screen;
    ctx.style = static_cast<uint8_t>(style);
    ctx.step = static_cast<uint16_t>(step);
    ctx.progress = static_cast<uint8_t>(progress);
    ctx.invalidate = [&](const Rect& r) { out.invalidated.push_back(r); };
    ctx.update = [&] { out.events.push_back("update"); };
    ctx.onBeforeNewFrame = before;
    if (handlers) {
        ctx.onBeforeNewFrame = [&](const Bitmap&, Bitmap&) { out.events.push_back("before"); };
        ctx.onCustomDraw = [&](const Bitmap&, Bitmap&) { out.events.push_back("custom"); };
        ctx.onAfterNewFrame = [&](const Bitmap&, Bitmap&) { out.events.push_back("after"); };
    }
    UpdateFrame(ctx);
    // Read back because the composer may rewrite progress: style 0 without handlers moves it to
    // 100.
    out.progress = ctx.progress;
    return out;
}

// True when the screen pixel matches the picture's at the same place; false means the old picture
// or the starting grey shows there.
bool isNew(const Rendered& r, const Bitmap& picture, int32_t x, int32_t y)
{
    return r.screen.pixel(x, y) == picture.pixel(x, y);
}

} // namespace

// At progress 100 the screen must equal the new picture and at least one area must be invalidated.
TEST(Styles, EveryStyleEndsOnTheWholeNewPictureAndStartsOnTheOld)
{
    const Bitmap picture = patternPicture(123, 77, 5);
    const Bitmap old = solidPicture(123, 77, OldColour);
    for (int style = 0; style <= LastStyle; ++style) {
        const Rendered end = render(picture, old, style, 100);
        EXPECT_EQ(end.screen, picture) << "style " << style;
        EXPECT_FALSE(end.invalidated.empty()) << "style " << style;
        // At progress 0 these styles already copy new pixels (see the seam test below), so their
        // first frame is not the old picture.
        if (style == 0 || (style >= 12 && style <= 17) || (style >= 29 && style <= 34)
            || (style >= 54 && style <= 57))
            continue; // these copy a piece or the picture at once
        const Rendered start = render(picture, old, style, 0);
        EXPECT_EQ(start.screen, old) << "style " << style;
    }
}

TEST(Styles, HalfWayFramesMixBothPictures)
{
    // Odd sizes, portrait and landscape, so formulas meet their rounding.
    for (auto [w, h] : { std::pair { 801, 600 }, std::pair { 97, 131 }, std::pair { 64, 64 } }) {
        const Bitmap picture = patternPicture(w, h, 77);
        const Bitmap old = solidPicture(w, h, OldColour);
        // Starts at 1 because style 0 jumps straight to the end.
        for (int style = 1; style <= LastStyle; ++style) {
            const Rendered r = render(picture, old, style, 50);
            EXPECT_NE(r.screen, old) << "style " << style << " at " << w << "x" << h;
            EXPECT_NE(r.screen, picture) << "style " << style << " at " << w << "x" << h;
        }
    }
}

// The before handler asserts that the screen holds the whole old picture when it runs. Frames,
// rectangles and progress must match those of a plain render.
TEST(Styles, FramesDoNotDependOnWhetherAHandlerWatchesTheOldPicture)
{
    // A handler before the frame sees the old picture drawn in full; without
    // one the composer may skip what the new picture covers. Same frames.
    const Bitmap picture = patternPicture(203, 151, 11);
    const Bitmap old = patternPicture(203, 151, 99);
    for (int style = 0; style <= LastStyle; ++style)
        for (int p : { 0, 1, 37, 50, 96, 100 }) {
            // Same seed for both renders, so styles with random jitter draw the same values.
            Random::setState(42);
            const Rendered plain = render(picture, old, style, p);
            Random::setState(42);
            const Rendered watched = render(picture, old, style, p, 4, false,
                                            [&](const Bitmap&, Bitmap& screen) { ASSERT_EQ(screen, old); });
            EXPECT_EQ(plain.screen, watched.screen) << "style " << style << " progress " << p;
            EXPECT_EQ(plain.invalidated, watched.invalidated) << "style " << style << " progress " << p;
            EXPECT_EQ(plain.progress, watched.progress);
        }
}

// For these style numbers the screen still ends up as the old picture, which the composer draws
// for the before handler. Nothing is invalidated, and custom, after and update are never called.
TEST(Styles, StylesAboveTheCatalogueDrawAndReportNothing)
{
    const Bitmap picture = patternPicture(40, 30, 1);
    const Bitmap old = solidPicture(40, 30, OldColour);
    for (int style : { 123, 200, 255 }) {
        const Rendered r = render(picture, old, style, 50, 4, true);
        EXPECT_EQ(r.screen, old);
        EXPECT_TRUE(r.invalidated.empty());
        EXPECT_EQ(r.events, std::vector<std::string> { "before" });
    }
}

TEST(Styles, ZeroSizedPicturesAreHarmless)
{
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 0, 10 }, std::pair { 10, 0 } }) {
        const Bitmap picture(w, h), old(w, h);
        // Holds no assertions: it passes when no style, in or past the catalogue, faults on an
        // empty picture.
        for (int style = 0; style <= 124; ++style)
            for (int p : { 0, 50, 100 })
                render(picture, old, style, p);
    }
}

TEST(Styles, EventsComeInOrderAndStyleZeroEndsAtOnce)
{
    const Bitmap picture = patternPicture(20, 10, 3);
    const Bitmap old = solidPicture(20, 10, OldColour);
    // With handlers, style 0 runs before, custom and after, then update, and leaves progress at 4.
    Rendered withHandler = render(picture, old, 0, 4, 4, true);
    EXPECT_EQ(withHandler.events, (std::vector<std::string> { "before", "custom", "after", "update" }));
    EXPECT_EQ(withHandler.progress, 4);

    // Without handlers, style 0 moves progress to 100, copies the whole picture and invalidates
    // the full 20 by 10 frame once.
    Rendered plain = render(picture, old, 0, 4);
    EXPECT_EQ(plain.progress, 100);
    EXPECT_EQ(plain.screen, picture);
    EXPECT_EQ(plain.invalidated, (std::vector<Rect> { { 0, 0, 20, 10 } }));
}

TEST(Styles, MagnifyFromTheCentreShowsTheMiddleFourTimesLarger)
{
    const Bitmap picture = patternPicture(800, 600, 0);
    const Bitmap old = solidPicture(800, 600, OldColour);
    // At progress 50, screen column x shows picture column 300 + x / 4, so the 800 screen columns
    // show picture columns 300 to 499.
    const Rendered r = render(picture, old, 51, 50);
    for (int32_t y = 0; y < 600; y += 7)
        for (int32_t x = 0; x < 800; x += 3)
            ASSERT_EQ(r.screen.pixel(x, y), picture.pixel(300 + x / 4, 225 + y / 4)) << x << "," << y;
    EXPECT_EQ(r.invalidated.back(), (Rect { -400, -300, 1200, 900 }));
}

TEST(Styles, QuarterSlideHalvesNegativeExtentsTowardZero)
{
    // 801 x 600 at progress 2: PW = 16, so the top-left quarter starts at
    // half(16 - 801) = -392.
    const Bitmap picture = patternPicture(801, 600, 0);
    const Bitmap old = solidPicture(801, 600, OldColour);
    const Rendered r = render(picture, old, 57, 2);
    // Screen columns 0 to 8 show picture columns 392 to 400, and column 9 keeps the old colour.
    // This matches the rectangle's right edge at 9.
    EXPECT_EQ(r.invalidated.front(), (Rect { -392, 0, 9, 301 }));
    EXPECT_EQ(r.screen.pixel(0, 0), picture.pixel(392, 0));
    EXPECT_EQ(r.screen.pixel(8, 300), picture.pixel(400, 300));
    EXPECT_EQ(r.screen.pixel(9, 0), OldColour);
}

TEST(Styles, ProgressedSizesFollowTheLongerSide)
{
    // Style 37 squeezes the whole picture into (0, 0, PW, PH).
    struct Case {
        int32_t w, h, p, pw, ph;
    } cases[] = { { 800, 600, 50, 400, 300 }, { 800, 600, 4, 32, 24 }, { 800, 600, 99, 792, 594 },
                  { 600, 800, 50, 300, 400 }, { 100, 100, 33, 33, 33 } };
    for (const Case& c : cases) {
        const Bitmap picture = solidPicture(c.w, c.h, { 1, 2, 3 });
        const Rendered r = render(picture, solidPicture(c.w, c.h, OldColour), 37, c.p);
        EXPECT_EQ(r.invalidated.back(), (Rect { 0, 0, c.pw, c.ph })) << c.w << "x" << c.h;
    }
}

TEST(Styles, BarsOfTheGamesAndMenuScreensFollowTheirFrames)
{
    const Bitmap picture = solidPicture(800, 600, { 255, 255, 255 });
    const Bitmap old = solidPicture(800, 600, OldColour);
    // Style 73, step 4: even columns down from the top, then odd ones up from the bottom.
    Rendered r = render(picture, old, 73, 44);
    // At 44, column 0 is new down to row 527 and column 5 has nothing new yet. At 48, column 0
    // reaches row 599. At 52, column 5 shows rows 576 to 599, 24 rows up from the bottom.
    EXPECT_TRUE(isNew(r, picture, 0, 527));
    EXPECT_FALSE(isNew(r, picture, 0, 528));
    EXPECT_FALSE(isNew(r, picture, 5, 0));
    r = render(picture, old, 73, 48);
    EXPECT_TRUE(isNew(r, picture, 0, 599));
    EXPECT_FALSE(isNew(r, picture, 5, 599));
    r = render(picture, old, 73, 52);
    EXPECT_TRUE(isNew(r, picture, 5, 576));
    EXPECT_FALSE(isNew(r, picture, 5, 575));

    // Style 74, step 20 (snap 178): five frames.
    r = render(picture, old, 74, 20, 20);
    EXPECT_TRUE(isNew(r, picture, 0, 360));
    EXPECT_FALSE(isNew(r, picture, 0, 359));
    r = render(picture, old, 74, 40, 20);
    EXPECT_TRUE(isNew(r, picture, 0, 0));
    EXPECT_FALSE(isNew(r, picture, 5, 599));
    r = render(picture, old, 74, 60, 20);
    EXPECT_TRUE(isNew(r, picture, 5, 119));
    EXPECT_FALSE(isNew(r, picture, 5, 120));
    r = render(picture, old, 74, 80, 20);
    EXPECT_TRUE(isNew(r, picture, 5, 359));
    EXPECT_FALSE(isNew(r, picture, 5, 360));

    // Style 75 never snaps: its comb grows by PH exactly.
    r = render(picture, old, 75, 96);
    // At 96, column 0 shows the new picture from row 24 down while row 0 is still old.
    EXPECT_FALSE(isNew(r, picture, 0, 0));
    EXPECT_TRUE(isNew(r, picture, 0, 599 - 575));
}

TEST(Styles, EarlyPiecesCopyTheirOnePixelSeamsAtProgressZero)
{
    const Bitmap picture = patternPicture(50, 40, 9);
    const Bitmap old = solidPicture(50, 40, OldColour);
    // At progress 0, style 12 already shows column 0, style 29 shows row 0, and style 55 shows the
    // corner pixels but not the pixel inside at (1, 1).
    const Rendered r12 = render(picture, old, 12, 0);
    EXPECT_TRUE(isNew(r12, picture, 0, 20));
    EXPECT_FALSE(isNew(r12, picture, 1, 20));
    const Rendered r29 = render(picture, old, 29, 0);
    EXPECT_TRUE(isNew(r29, picture, 20, 0));
    EXPECT_FALSE(isNew(r29, picture, 20, 1));
    const Rendered r55 = render(picture, old, 55, 0);
    EXPECT_TRUE(isNew(r55, picture, 0, 0));
    EXPECT_TRUE(isNew(r55, picture, 49, 39));
    EXPECT_FALSE(isNew(r55, picture, 1, 1));
}

TEST(Styles, RaggedStylesDrawFromTheSharedGenerator)
{
    const Bitmap picture = patternPicture(80, 60, 1);
    const Bitmap old = solidPicture(80, 60, OldColour);
    Random::setState(0);
    const Rendered first = render(picture, old, 65, 40);
    // Style 65 moves the shared state, so a second render without a reset draws different jitter.
    // Resetting to 0 reproduces the first frame exactly.
    const uint32_t after = Random::state();
    EXPECT_NE(after, 0u);
    const Rendered second = render(picture, old, 65, 40);
    EXPECT_NE(first.screen, second.screen); // fresh jitter every frame
    Random::setState(0);
    EXPECT_EQ(render(picture, old, 65, 40).screen, first.screen);
}
