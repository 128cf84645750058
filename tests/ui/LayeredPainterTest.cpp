// Painting a tree in layers around the views that show video, for an on-screen compositor.
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

/// Counts the software draws it gets; a compositor puts its picture in their place.
class CountingVideoView : public View, public VideoSurface {
public:
    static std::shared_ptr<CountingVideoView> create(const Rect& frame) {
        return View::make<CountingVideoView>(frame);
    }
    // Leaves the canvas alone and counts, so a test can tell which painter asked the view to draw
    // itself.
    void draw(const Rect&) override { ++draws; }
    std::uint64_t pictureSequence() const override { return 0; }
    // No picture is ever on offer; the tests look at where one would go, not at its content.
    std::optional<VideoPicture> currentPicture() override { return std::nullopt; }
    ContentMode pictureContentMode() const override { return ContentMode::scaleAspectFit; }
    int draws = 0;

protected:
    friend class View;
    explicit CountingVideoView(const Rect& frame) : View(frame) {}
};

// View and VideoSurface are unrelated bases, so the cast needs the object's runtime type. The
// pointer form gives null for other views where a reference cast would throw.
bool isVideo(const View& view) {
    return dynamic_cast<const VideoSurface*>(&view) != nullptr;
}

/// One layer painted into a 200 × 100 picture at 1x; `at` reads a pixel as 0xAARRGGBB.
struct PaintedLayer {
    // Cairo clears a new image surface to zero, so a pixel that no view painted reads as 0.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    std::vector<PicturePlacement> placements;

    // Paints one layer by index: 0 lies below the first video view, and each further visible one
    // starts another.
    PaintedLayer(const std::vector<LayeredPainter::Root>& roots, std::size_t layer) {
        cairo_t* cr = cairo_create(surface);
        placements = LayeredPainter::paintLayer(roots, cr, 1.0, isVideo, layer);
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels are read directly. Destroying the context above
        // leaves the surface alive until the destructor.
        cairo_surface_flush(surface);
    }
    ~PaintedLayer() { cairo_surface_destroy(surface); }
    std::uint32_t at(int x, int y) const {
        // The stride is in bytes, so the row is found before the cast to 32-bit pixels. At a
        // stride of 800, pixel (65, 35) lies at byte 35 * 800 + 65 * 4 = 28260.
        auto* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
};

// ARGB32 stores colours multiplied by alpha. That changes nothing at full opacity, and fully clear
// is all zeros.
constexpr std::uint32_t opaqueRed = 0xFFFF0000, opaqueYellow = 0xFFFFFF00, clear = 0;

class LayeredPainterTest : public ::testing::Test {
protected:
    // In root coordinates the video view covers x 50 to 150 and y 20 to 80. The badge is its
    // child, so it covers 60 to 80 and 30 to 50. Pixel (65, 35) therefore hits the badge, (100,
    // 70) the video view alone and (5, 5) just the root.
    void SetUp() override {
        root = View::create({0, 0, 200, 100});
        root->setBackgroundColor(Color::rgba(1, 0, 0));
        video = CountingVideoView::create({50, 20, 100, 60});
        video->setBackgroundColor(Color::black());
        root->addSubview(video);
        badge = View::create({10, 10, 20, 20});
        badge->setBackgroundColor(Color::rgba(1, 1, 0));
        video->addSubview(badge);
    }
    // Declared before the views, so it is built first and destroyed after them.
    SimPlatform sim;
    std::shared_ptr<View> root;
    std::shared_ptr<CountingVideoView> video;
    std::shared_ptr<View> badge;
};

TEST_F(LayeredPainterTest, TheVideoViewSplitsTheTreeIntoTheLayerBelowAndTheLayerAbove) {
    PaintedLayer below({{root.get(), {0, 0}}}, 0);
    PaintedLayer above({{root.get(), {0, 0}}}, 1);
    EXPECT_EQ(video->draws, 0) << "the compositor, not the software painter, shows the picture";

    // Below: the root and the video view's own background; nothing of what lies above.
    EXPECT_EQ(below.at(5, 5), opaqueRed);
    // Black is the video view's background, which stays in the lower layer with the picture going
    // on top.
    EXPECT_EQ(below.at(100, 70), 0xFF000000u);
    EXPECT_EQ(below.at(65, 35), 0xFF000000u) << "the badge is not in the layer below";
    // Above: only the badge, over the picture.
    EXPECT_EQ(above.at(5, 5), clear);
    EXPECT_EQ(above.at(100, 70), clear);
    EXPECT_EQ(above.at(65, 35), opaqueYellow);

    ASSERT_EQ(below.placements.size(), 1u);
    const auto& placed = below.placements[0];
    EXPECT_EQ(placed.view, video);
    // The transform maps the view's own coordinates to the painted picture; the two corners
    // checked here fix both offset and scale.
    EXPECT_EQ(placed.toPicture.apply({0, 0}), (Point{50, 20}));
    EXPECT_EQ(placed.toPicture.apply({100, 60}), (Point{150, 80}));
    EXPECT_EQ(placed.bounds, (Rect{0, 0, 100, 60}));
    EXPECT_EQ(placed.visible, (Rect{0, 0, 100, 60}));
    EXPECT_DOUBLE_EQ(placed.opacity, 1);
}

TEST_F(LayeredPainterTest, PlacementsCarryTheRootsOffsetTheClipOfAncestorsAndTheirAlpha) {
    // A clipping, half transparent parent that shows only the video view's left half.
    auto parent = View::create({40, 10, 60, 80});
    parent->setClipsToBounds(true);
    parent->setAlpha(0.5);
    root->addSubview(parent);
    // Within the parent at (40, 10) this puts the video view at (50, 20) again, so its place in
    // the picture is unchanged.
    video->setFrame({10, 10, 100, 60});
    // Adding it here also takes it out of the root: a single placement is expected below.
    parent->addSubview(video);

    PaintedLayer below({{root.get(), {0, 0}}}, 0);
    ASSERT_EQ(below.placements.size(), 1u);
    const auto& placed = below.placements[0];
    EXPECT_EQ(placed.toPicture.apply({0, 0}), (Point{50, 20}));
    // The parent ends at x 100 and the video view starts at 50, so 50 of its 100 points remain.
    // The rectangle is in the view's own coordinates.
    EXPECT_EQ(placed.visible, (Rect{0, 0, 50, 60})) << "cut at the parent's right edge";
    EXPECT_DOUBLE_EQ(placed.opacity, 0.5);

    auto window = View::create({0, 0, 100, 50});
    PaintedLayer offset({{window.get(), {0, 0}}, {root.get(), {30, 40}}}, 0);
    ASSERT_EQ(offset.placements.size(), 1u);
    // Root offset, parent and video view add up: 30 + 40 + 10 = 80 and 40 + 10 + 10 = 60. The
    // window holds no video view and adds no placement.
    EXPECT_EQ(offset.placements[0].toPicture.apply({0, 0}), (Point{80, 60}));
}

TEST_F(LayeredPainterTest, EveryVideoViewCutsTheTreeAgainAndHiddenOnesDoNot) {
    auto second = CountingVideoView::create({0, 0, 40, 40});
    root->addSubview(second);
    auto hidden = CountingVideoView::create({0, 50, 40, 40});
    // Were the hidden view counted, there would be a third placement and the top view would move
    // one layer up.
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto top = View::create({160, 0, 40, 40});
    top->setBackgroundColor(Color::rgba(1, 1, 0));
    root->addSubview(top);

    PaintedLayer first({{root.get(), {0, 0}}}, 0);
    PaintedLayer between({{root.get(), {0, 0}}}, 1);
    PaintedLayer last({{root.get(), {0, 0}}}, 2);
    // Painting layer 0 already reports both placements, in painting order, though the second
    // picture lies above the next layer.
    ASSERT_EQ(first.placements.size(), 2u);
    EXPECT_EQ(first.placements[0].view, video);
    EXPECT_EQ(first.placements[1].view, second);
    EXPECT_EQ(between.at(65, 35), opaqueYellow) << "the badge lies between the two pictures";
    EXPECT_EQ(between.at(170, 10), clear);
    EXPECT_EQ(last.at(170, 10), opaqueYellow) << "views above the second picture come last";
    EXPECT_EQ(last.at(65, 35), clear);
}

TEST(RendererTest, TheSoftwareRendererStillDrawsVideoViewsItself) {
    SimPlatform sim;
    auto root = View::create({0, 0, 20, 20});
    auto video = CountingVideoView::create({0, 0, 10, 10});
    root->addSubview(video);
    // This path has no compositor and leaves no gap for the picture, so the view's own draw must
    // be called, exactly once per render.
    Renderer::render(*root, 1.0);
    EXPECT_EQ(video->draws, 1);
}

} // namespace
