/*
 * Checks how the renderer turns a view tree into pixels, using flat colours whose blends can be
 * worked out by hand instead of stored images. Trees are built from plain views, rendered and
 * sampled with expectColor, mostly at scale 1, where points and pixels coincide. Further tests
 * follow a bitmap through a PNG file and back, let a custom view draw through the current graphics
 * context, which is set only while rendering, and check the placement arithmetic for content modes
 * without drawing at all.
 */
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/ContentPlacement.hpp"
#include "zel/platform/ui/GraphicsContext.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// Channels within 2/255 of each other.
void expectColor(const Bitmap& bitmap, int x, int y, const Color& expected,
                 const std::string& where) {
    Color c = bitmap.pixelAt(x, y);
    // Channels are stored in whole steps of 1/255. The extra half step keeps a difference of
    // exactly two steps from failing through floating-point rounding, while three steps still
    // fail.
    double tolerance = 2.5 / 255;
    EXPECT_NEAR(c.red, expected.red, tolerance) << where << " at " << x << "," << y;
    EXPECT_NEAR(c.green, expected.green, tolerance) << where << " at " << x << "," << y;
    EXPECT_NEAR(c.blue, expected.blue, tolerance) << where << " at " << x << "," << y;
    EXPECT_NEAR(c.alpha, expected.alpha, tolerance) << where << " at " << x << "," << y;
}

std::shared_ptr<View> whiteRoot(double w, double h) {
    auto root = View::create({0, 0, w, h});
    root->setBackgroundColor(Color::whiteColor());
    return root;
}

const Color red = Color::rgba(1, 0, 0);
const Color blue = Color::rgba(0, 0, 1);

} // namespace

TEST(RendererTest, PictureCoversTheBoundsAtTheScaleWhateverTheRootsPlacement) {
    SimPlatform sim;
    // The fractional width shows that sizes round up: 10.25 gives 11 pixels at scale 1, 20.5 gives
    // 21 at scale 2 and 30.75 gives 31 at scale 3.
    auto root = View::create({500, 300, 10.25, 4});
    root->setTransform(AffineTransform::rotation(1));
    root->setBackgroundColor(red);
    struct Case {
        double scale;
        int width, height;
    };
    for (auto [scale, width, height] : {Case{1, 11, 4}, Case{2, 21, 8}, Case{3, 31, 12}}) {
        Bitmap bitmap = Renderer::render(*root, scale);
        ASSERT_EQ(bitmap.width, width) << scale;
        ASSERT_EQ(bitmap.height, height) << scale;
        // Neither the window-like frame nor the root's own turn moves the picture.
        expectColor(bitmap, 0, 0, red, "corner");
        // The last column is only partly covered by the root, a quarter of it at scale 1, so the
        // one before it is the last that is fully red.
        expectColor(bitmap, width - 2, height - 1, red, "far corner");
    }
    // A view without a size yields an empty bitmap rather than an error.
    EXPECT_EQ(Renderer::render(*View::create(), 2).width, 0);
    EXPECT_FALSE(renderToPng(*View::create(), "/nonexistent/none.png", 2));
}

TEST(RendererTest, CompositingFollowsHiddenAlphaClippingAndCorners) {
    SimPlatform sim;
    struct Case {
        std::string name;
        // Changes one property of the finished tree; the cases with an empty function show the
        // unchanged result for comparison.
        std::function<void(View& parent, View& child)> setUp;
        Point probe;
        Color expected;
    };
    // A 40 × 40 parent at (10, 10) with a red child overhanging its right edge by 10.
    const Case cases[] = {
        {"plain child", [](View&, View&) {}, {30, 30}, red},
        {"hidden child", [](View&, View& c) { c.setHidden(true); }, {30, 30}, blue},
        {"hidden parent hides its subtree",
         [](View& p, View&) { p.setHidden(true); },
         {30, 30},
         Color::whiteColor()},
        {"half alpha",
         [](View&, View& c) { c.setAlpha(0.5); },
         {30, 30},
         Color::rgba(128 / 255.0, 0, 127 / 255.0)},
        {"alpha under the visibility threshold",
         [](View&, View& c) { c.setAlpha(0.005); },
         {30, 30},
         blue},
        {"overhang shows without clipping", [](View&, View&) {}, {55, 30}, red},
        {"clipping cuts the overhang",
         [](View& p, View&) { p.setClipsToBounds(true); },
         {55, 30},
         Color::whiteColor()},
        {"corner radius rounds the background",
         [](View& p, View&) { p.layer().cornerRadius = 12; },
         {11, 11},
         Color::whiteColor()},
        {"border lies over the subviews",
         [](View& p, View&) {
             // The child crosses the parent's right edge at x = 50. The border covers x from 47 to
             // 50, so the probe would be red if subviews were painted after it.
             p.layer().borderWidth = 3;
             p.layer().borderColor = Color::black();
         },
         {48.5, 30},
         Color::black()},
    };
    for (const auto& c : cases) {
        // The tree is rebuilt for each case, so a change made by one setUp cannot reach the next.
        auto root = whiteRoot(70, 60);
        auto parent = View::create({10, 10, 40, 40});
        parent->setBackgroundColor(blue);
        // In root coordinates the child covers x from 20 to 60 and y from 20 to 40. So (30, 30)
        // lies on both views, and (55, 30) only on the part that hangs over.
        auto child = View::create({10, 10, 40, 20});
        child->setBackgroundColor(red);
        parent->addSubview(child);
        root->addSubview(parent);
        c.setUp(*parent, *child);
        Bitmap bitmap = Renderer::render(*root, 1);
        expectColor(bitmap, int(c.probe.x), int(c.probe.y), c.expected, c.name);
    }
}

TEST(RendererTest, AnimatedValuesAreDrawnAsPresentedNow) {
    SimPlatform sim;
    auto root = whiteRoot(100, 20);
    auto box = View::create({0, 0, 20, 20});
    box->setBackgroundColor(Color::black());
    root->addSubview(box);
    // The block assigns the final values at once; what the renderer draws has to come from the
    // running animation, which follows the simulated time.
    View::animate(1.0, [&] {
        box->setFrame({80, 0, 20, 20});
        box->setAlpha(0);
    });
    sim.advance(0.5);
    Bitmap bitmap = Renderer::render(*root, 1);
    // Half way on the ease-in-out curve: the box is at x = 40 and half transparent.
    expectColor(bitmap, 5, 10, Color::whiteColor(), "where the box started");
    // The box spans x = 40 to 60 at this moment. Black at half opacity over white gives about 127
    // of 255.
    expectColor(bitmap, 50, 10, Color::white(127 / 255.0), "where the box is now");
    // Brings the total to 1.5 seconds, past the end of the animation. The box now rests at x = 80
    // to 100 with alpha 0, so the white root shows at 90.
    sim.advance(1);
    expectColor(Renderer::render(*root, 1), 90, 10, Color::whiteColor(), "faded out");
}

TEST(RendererTest, PngFileHoldsTheRenderedPixels) {
    SimPlatform sim;
    auto root = View::create({0, 0, 8, 6});
    // Half transparent with nothing behind it, so the file has to carry alpha as well as colour.
    root->setBackgroundColor(Color::rgba(0.2, 0.4, 0.6, 0.5));
    auto dot = View::create({2, 2, 2, 2});
    dot->setBackgroundColor(Color::rgba(1, 0.5, 0));
    root->addSubview(dot);
    auto path = std::filesystem::temp_directory_path() / "zel-renderer-roundtrip.png";
    ASSERT_TRUE(renderToPng(*root, path.string(), 2));
    auto read = Bitmap::readPng(path.string());
    // Removed before the check on the result, so a failed read does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(read);
    Bitmap rendered = Renderer::render(*root, 2);
    EXPECT_EQ(read->width, 16);
    EXPECT_EQ(read->height, 12);
    // Compares the bytes with no tolerance, which requires both a lossless file and a second
    // render identical to the first.
    EXPECT_EQ(read->rgba, rendered.rgba);
    EXPECT_FALSE(Bitmap::readPng("/nonexistent/none.png"));
}

namespace {

// Stands for a video surface: draws a decoded picture through the current context.
class PictureView : public View {
public:
    explicit PictureView(const Rect& frame) : View(frame) {}
    // Four bytes a pixel, row after row without padding; the length must be width × height × 4 to
    // match the stride passed in draw.
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    ContentMode gravity = ContentMode::scaleAspectFit;
    // Count the two kinds of call separately, so a test can tell a draw by the renderer from an
    // ordinary display pass.
    int drawsWithContext = 0, drawsWithout = 0;
    void draw(const Rect& rect) override {
        auto* context = GraphicsContext::current();
        // A display pass outside the renderer has no context to draw into, so the call is counted
        // and ends here.
        if (!context) {
            ++drawsWithout;
            return;
        }
        ++drawsWithContext;
        context->drawPixels({width, height, width * 4, pixels.data()}, rect, gravity);
    }
};

} // namespace

TEST(RendererTest, ViewsDrawTheirOwnPicturesThroughTheCurrentContext) {
    SimPlatform sim;
    auto root = View::create({0, 0, 80, 80});
    root->setBackgroundColor(Color::black());
    auto picture = View::make<PictureView>(Rect{0, 0, 80, 80});
    // 4 × 2 pixels: red on the left, green on the right, as 0xXXRRGGBB words (the top byte is
    // not read: a decoder may leave it at zero).
    picture->width = 4;
    picture->height = 2;
    for (int i = 0; i < 8; ++i) {
        // Pixels run row by row, so i % 4 is the column: 0 and 1 are red, 2 and 3 green, in both
        // rows.
        bool left = i % 4 < 2;
        // The top byte differs between the halves on purpose: if it were read as alpha, the red
        // half would vanish.
        std::uint32_t word = left ? 0x00ff0000u : 0xff00ff00u;
        // Copies the word in the machine's own byte order; on a little-endian machine red is
        // stored as 00 00 ff 00.
        auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
        picture->pixels.insert(picture->pixels.end(), bytes, bytes + 4);
    }
    root->addSubview(picture);

    // Runs draw without a renderer, which takes the branch for a missing context.
    root->displayIfNeeded();
    EXPECT_EQ(picture->drawsWithout, 1);
    EXPECT_EQ(GraphicsContext::current(), nullptr);

    // Aspect fit scales 4 × 2 by 20 to 80 × 40, placed at y = 20 to 60. Rows 10 and 70 are
    // therefore outside the picture and show the black root.
    Bitmap fit = Renderer::render(*root, 1);
    EXPECT_EQ(picture->drawsWithContext, 1);
    // The context must be withdrawn once rendering ends, or later display passes would draw into a
    // finished picture.
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    expectColor(fit, 10, 40, red, "left half");
    expectColor(fit, 70, 40, Color::rgba(0, 1, 0), "right half");
    expectColor(fit, 40, 10, Color::black(), "letterbox above");
    expectColor(fit, 40, 70, Color::black(), "letterbox below");

    // Aspect fill scales by 40 to 160 × 80, from x = -40 to 120. The colours still meet at x = 40,
    // but the bands above and below are gone.
    picture->gravity = ContentMode::scaleAspectFill;
    Bitmap fill = Renderer::render(*root, 1);
    expectColor(fill, 10, 10, red, "filled top left");
    expectColor(fill, 70, 70, Color::rgba(0, 1, 0), "filled bottom right");
}

TEST(RendererTest, ContentIsPlacedByEveryContentMode) {
    // The origin is not zero, so a placement that forgets to add it fails.
    const Rect bounds{10, 20, 100, 50};
    const Size size{40, 10};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // Aspect fit takes the smaller ratio, min(100 / 40, 50 / 10) = 2.5, giving 100 × 25 at y = 20
    // + 12.5. Aspect fill takes 5, giving 200 × 50 at x = 10 - 50 = -40. The modes from center on
    // keep the size of 40 × 10 and only choose an edge or the middle.
    const Case cases[] = {
        {ContentMode::scaleToFill, bounds},
        {ContentMode::redraw, bounds},
        {ContentMode::scaleAspectFit, {10, 32.5, 100, 25}},
        {ContentMode::scaleAspectFill, {-40, 20, 200, 50}},
        {ContentMode::center, {40, 40, 40, 10}},
        {ContentMode::top, {40, 20, 40, 10}},
        {ContentMode::bottom, {40, 60, 40, 10}},
        {ContentMode::left, {10, 40, 40, 10}},
        {ContentMode::right, {70, 40, 40, 10}},
        {ContentMode::topLeft, {10, 20, 40, 10}},
        {ContentMode::topRight, {70, 20, 40, 10}},
        {ContentMode::bottomLeft, {10, 60, 40, 10}},
        {ContentMode::bottomRight, {70, 60, 40, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeContent(c.mode, size, bounds), c.expected) << int(c.mode);
    // Content without a size has no ratio to scale by; the result is the whole bounds, even for a
    // mode that would otherwise keep the content's own size.
    EXPECT_EQ(placeContent(ContentMode::center, {}, bounds), bounds);
}
