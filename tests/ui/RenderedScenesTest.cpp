/*
 * Renders small view trees to bitmaps and checks each picture twice: against a stored golden
 * image, and by sampling colours at points worked out from the layout. A test builds its tree
 * under a white root from scene, calls Renderer::render at the common scale, then reads pixels
 * through at and compares them with near, or measures text with inkSpan. Layout is given in points
 * and bitmaps are read in pixels, so the scale has to be applied on each lookup. The fixture also
 * switches the image directory, a setting shared by the whole process, for the length of each
 * test.
 */
#include "GoldenImage.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/GradientView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel::platform::ui;
using zel::test::matchesGolden;
using zel::test::SimPlatform;

namespace {

// Pixels per point. Both the render calls and the point-to-pixel conversions use it, so the two
// cannot drift apart.
constexpr double scale = 2;

// Scenes drawn at 2x over white, with images from the test data.
class RenderedScenesTest : public ::testing::Test {
protected:
    void SetUp() override { Image::setImageDirectory(ZEL_TEST_DATA_DIR "/images"); }
    // Puts the application's image directory back, since the setting is static and would otherwise
    // carry over into later tests in the same process.
    void TearDown() override { Image::setImageDirectory(ZEL_RESOURCES_DIR "/images"); }

    std::shared_ptr<View> scene(double w, double h) {
        auto root = View::create({0, 0, w, h});
        root->setBackgroundColor(Color::whiteColor());
        return root;
    }

    // Truncates to the pixel that contains the point: 10.25 becomes 20 and 10.5 becomes 21. The
    // point must lie inside the bitmap.
    static Color at(const Bitmap& b, Point p) {
        return b.pixelAt(int(p.x * scale), int(p.y * scale));
    }

    // The tolerance applies to each channel separately, alpha included; 0.04 is about 10 steps of
    // 255.
    static bool near(const Color& a, const Color& b, double tolerance = 0.04) {
        return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
               std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
    }

    // As a member it exists before SetUp and the test body run and outlives TearDown, and each
    // test gets a fresh one.
    SimPlatform sim;
};

std::string describe(const Color& c) {
    return c.hexString();
}

// Columns (in points) where a row band of the picture holds dark ink.
std::pair<double, double> inkSpan(const Bitmap& b, const Rect& band) {
    // Start values that any dark pixel replaces. If the band has no ink they remain, and the span
    // comes out reversed: a bitmap 320 pixels wide gives (160, 0).
    int x0 = b.width, x1 = -1;
    for (int y = int(band.minY() * scale); y < int(band.maxY() * scale); ++y)
        for (int x = int(band.minX() * scale); x < int(band.maxX() * scale); ++x)
            if (b.pixelAt(x, y).red < 0.6) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    // The end is exclusive, hence the extra pixel: if column 19 is the last dark one, the span
    // ends at 20 / 2 = 10 points.
    return {x0 / scale, (x1 + 1) / scale};
}

} // namespace

TEST_F(RenderedScenesTest, LabelsDrawTheirTextWhereLayoutMeasuredIt) {
    auto root = scene(160, 124);
    auto font = Font::named("RobotoCondensed-Regular", 15);
    ASSERT_TRUE(font) << "fonts-roboto-unhinted is needed";
    std::vector<std::shared_ptr<Label>> aligned;
    TextAlignment alignments[] = {TextAlignment::left, TextAlignment::center, TextAlignment::right};
    for (int i = 0; i < 3; ++i) {
        // The rows start at y = 4, 28 and 52 and are 20 high, so the bands that inkSpan scans do
        // not overlap.
        auto label = Label::create({4, 4 + 24.0 * i, 152, 20});
        label->setFont(*font);
        label->setText("Live 12:34");
        label->setTextAlignment(alignments[i]);
        // At 0.94 the background stays well above the 0.6 limit in inkSpan and is not taken for
        // ink.
        label->setBackgroundColor(Color::white(0.94));
        root->addSubview(label);
        aligned.push_back(label);
    }
    AttributedString title("Season 2: The long way home, and what the river carried");
    // The range 0, 8 covers "Season 2", the part before the colon. The colour below uses the same
    // range, so bold and red start and end together.
    title.addFont(*Font::named("RobotoCondensed-Bold", 15), 0, 8);
    title.addColor(Color::rgba(0.8, 0.1, 0.1), 0, 8);
    auto wrapped = Label::create({4, 76, 152, 44});
    wrapped->setFont(*font);
    // The title is too long for two lines at this width, which forces the cut that the ellipsis
    // check below depends on.
    wrapped->setNumberOfLines(2);
    wrapped->setAttributedText(title);
    root->addSubview(wrapped);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "label-alignments"));

    // The ink of each line spans the measured width at the aligned offset (the glyphs' side
    // bearings keep it a little inside).
    for (const auto& label : aligned) {
        auto line = label->displayedLines().at(0);
        double left = label->frame().minX() + label->lineOffset(line);
        auto [ink0, ink1] = inkSpan(b, label->frame());
        // The tolerance of 1.5 points is three pixels at this scale, room for side bearings and
        // softened glyph edges.
        EXPECT_NEAR(ink0, left, 1.5) << int(label->textAlignment());
        EXPECT_NEAR(ink1, left + line.width, 1.5) << int(label->textAlignment());
        EXPECT_LE(ink1 - ink0, line.width + 0.5);
    }
    auto lines = wrapped->displayedLines();
    // Must stop the test on failure, because the code below indexes both lines.
    ASSERT_EQ(lines.size(), 2u);
    // The ellipsis takes three bytes in UTF-8, so the last three bytes of the string are compared.
    EXPECT_EQ(lines[1].text.substr(lines[1].text.size() - 3), "\u2026");
    // The bold run is red; the rest of the first line is black.
    double firstBaseline = 76 + (44 - lines[0].height - lines[1].height) / 2;
    bool sawRed = false, sawBlack = false;
    // Despite its name, firstBaseline is the top edge of the first line, with both lines centred
    // as a block in the 44-point label. Half a point is one pixel, so the loops visit each pixel
    // of the line.
    for (double x = 4; x < 4 + lines[0].width; x += 0.5)
        for (double y = firstBaseline; y < firstBaseline + lines[0].height; y += 0.5) {
            Color c = at(b, {x, y});
            // The limits ask for nearly solid colour, so the grey fringe of a black glyph counts
            // as neither.
            sawRed |= c.red > 0.6 && c.green < 0.3;
            sawBlack |= c.red < 0.2 && c.green < 0.2;
        }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlack);
}

TEST_F(RenderedScenesTest, RoundedBorderedButtonTintsItsTemplateImage) {
    auto root = scene(140, 64);
    auto button = Button::create();
    button->setFrame({10, 10, 120, 44});
    button->setBackgroundColor(Color::rgba(0.15, 0.15, 0.2));
    button->layer().cornerRadius = 14;
    button->layer().borderWidth = 2;
    button->layer().borderColor = Color::rgba(0.3, 0.6, 1);
    button->setTintColor(Color::rgba(1, 0.55, 0));
    auto glyph = Image::named("glyph-play");
    ASSERT_TRUE(glyph);
    // In template mode only the image's shape matters: it is filled with the tint colour, which
    // the glyph probe below expects.
    button->setImage(glyph->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    button->setTitle("Play");
    button->titleLabel()->setFont(*Font::named("RobotoCondensed-Bold", 16));
    // The opposite values slide the title 6 points sideways, away from the image, without changing
    // the width it is given.
    button->titleEdgeInsets = {0, 6, 0, -6};
    root->addSubview(button);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "button-template-tint"));

    // The image view's bounds are in its own coordinates, while the bitmap is addressed in those
    // of the root.
    Rect image = button->imageView()->convertTo(button->imageView()->bounds(), root.get());
    Color glyphCentre = at(b, {image.minX() + image.width() * 0.45, image.midY()});
    EXPECT_TRUE(near(glyphCentre, Color::rgba(1, 0.55, 0))) << describe(glyphCentre);
    // This point is inside the button's frame but beyond its rounding. The arc is centred at (24,
    // 24), and the distance of about 19 exceeds the radius of 14.
    Color corner = at(b, {10.5, 10.5});
    EXPECT_TRUE(near(corner, Color::whiteColor())) << describe(corner);
    // The top border covers y from 10 to 12, and x = 70 is the middle of the edge, far from the
    // rounded corners.
    Color border = at(b, {70, 10.5});
    EXPECT_TRUE(near(border, Color::rgba(0.3, 0.6, 1))) << describe(border);
    Color inside = at(b, {14, 32});
    EXPECT_TRUE(near(inside, Color::rgba(0.15, 0.15, 0.2))) << describe(inside);
}

TEST_F(RenderedScenesTest, GradientsRunLinearlyAndRadially) {
    auto root = scene(200, 80);
    auto linear = GradientView::create({10, 10, 100, 60});
    linear->colors = {Color::rgba(1, 0, 0), Color::rgba(1, 1, 0), Color::rgba(0, 0, 1)};
    // Yellow sits a quarter of the way along rather than in the middle, so evenly spaced colours
    // would fail the probes.
    linear->locations = {0, 0.25, 1};
    linear->startPoint = {0, 0.5};
    linear->endPoint = {1, 0.5};
    auto radial = GradientView::create({120, 10, 60, 60});
    radial->type = GradientType::radial;
    radial->colors = {Color::whiteColor(), Color::black()};
    radial->startPoint = {0.5, 0.5};
    // For a radial gradient the end point sets the radius along each axis, here half of 60 = 30,
    // not the diagonal distance to the corner. The probe 15 points right of the centre is
    // therefore half way, at grey.
    radial->endPoint = {1, 1};
    radial->layer().cornerRadius = 30;
    root->addSubview(linear);
    root->addSubview(radial);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "gradients"));

    struct Probe {
        Point point;
        Color expected;
    };
    // Quarter points fall in the middle of a pixel at 2x. The linear view spans x = 10 to 110, so
    // 72.75 lies at 0.6275; past yellow that is (0.6275 - 0.25) / 0.75, about 0.5, and the mix of
    // yellow and blue is mid grey.
    const Probe probes[] = {
        {{10.25, 40}, Color::rgba(1, 0, 0)},
        {{35.25, 40}, Color::rgba(1, 1, 0)},
        {{72.75, 40}, Color::rgba(0.5, 0.5, 0.5)},
        {{150.25, 40.25}, Color::whiteColor()},
        {{165.25, 40.25}, Color::rgba(0.5, 0.5, 0.5)},
        {{121, 11}, Color::whiteColor()}, // outside the round corner
    };
    for (const auto& p : probes) {
        Color c = at(b, p.point);
        EXPECT_TRUE(near(c, p.expected, 0.05))
            << p.point.x << "," << p.point.y << ": " << describe(c);
    }
}

TEST_F(RenderedScenesTest, RotatedViewTurnsWithItsSubviewsShadowAndBorder) {
    auto root = scene(120, 120);
    auto card = View::create({30, 30, 60, 60});
    card->setBackgroundColor(Color::rgba(0, 0, 1));
    card->layer().borderWidth = 2;
    card->layer().borderColor = Color::black();
    card->layer().shadowOpacity = 0.5;
    card->layer().shadowRadius = 6;
    card->layer().shadowOffset = {0, 4};
    // The turn is about the card's centre, so the centre stays at (60, 60) while the corners move.
    card->setTransform(AffineTransform::rotation(M_PI / 4));
    auto badge = View::create({10, 10, 20, 20});
    badge->setBackgroundColor(Color::rgba(1, 0, 0));
    badge->setAlpha(0.5);
    card->addSubview(badge);
    root->addSubview(card);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "rotated-view"));

    // The card is a diamond around (60, 60) reaching 42.4 points from the centre.
    struct Probe {
        Point point;
        Color expected;
    };
    // The badge's centre is 10 left of and 10 above the card's centre; turned by 45 degrees it
    // lands 14.1 straight above it, near (60, 46). Measured down the vertical, the 2-point border
    // is 2.8 thick at the vertex, from y = 17.6 to 20.4, so y = 19 hits it.
    const Probe probes[] = {
        {{60, 26}, Color::rgba(0, 0, 1)},
        {{60, 46}, Color::rgba(0.5, 0, 0.5)}, // the half-transparent badge, turned to the top
        {{33, 33}, Color::whiteColor()},      // inside the unturned square, outside the diamond
        {{60, 19}, Color::black()},           // the border at the top vertex
    };
    for (const auto& p : probes) {
        Color c = at(b, p.point);
        EXPECT_TRUE(near(c, p.expected, 0.06))
            << p.point.x << "," << p.point.y << ": " << describe(c);
    }
    // The shadow falls below the card: darker under the bottom vertex than over the top one.
    EXPECT_LT(at(b, {60, 106}).red, 0.9);
    // The 4-point offset puts the shadow's bottom vertex near y = 106.4 and its top one near 21.6,
    // behind the card, so the upper probe gets less of the blur.
    EXPECT_GT(at(b, {60, 14}).red, at(b, {60, 106}).red);
}

TEST_F(RenderedScenesTest, ImageViewsPlaceTheirImageByContentMode) {
    const ContentMode modes[] = {
        ContentMode::scaleToFill, ContentMode::scaleAspectFit, ContentMode::scaleAspectFill,
        ContentMode::redraw,      ContentMode::center,         ContentMode::top,
        ContentMode::bottom,      ContentMode::left,           ContentMode::right,
        ContentMode::topLeft,     ContentMode::topRight,       ContentMode::bottomLeft,
        ContentMode::bottomRight};
    auto image = Image::named("quadrants");
    ASSERT_TRUE(image);
    // The sizes below depend on this. In a 52 × 36 view, aspect fit scales by 1.3 to 52 × 26, and
    // aspect fill by 1.8 to 72 × 36.
    ASSERT_EQ(image->size(), Size(40, 20));
    auto root = scene(4 + 4 * 56, 4 + 4 * 40);
    std::vector<std::shared_ptr<ImageView>> views;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        auto view = ImageView::create(image);
        // Four cells to a row, each 56 × 40 with a gap of 4 between views; the thirteenth mode
        // stands alone in the fourth row.
        view->setFrame({4 + 56.0 * double(i % 4), 4 + 40.0 * double(i / 4), 52, 36});
        view->setContentMode(modes[i]);
        view->setBackgroundColor(Color::white(0.85));
        // Aspect fill overhangs the view by (72 - 52) / 2 = 10 points on each side, more than the
        // gap of 4, and would paint over its neighbours.
        view->setClipsToBounds(true);
        root->addSubview(view);
        views.push_back(view);
    }
    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "image-content-modes"));

    // The red quadrant's middle, wherever each mode put the image, and the view's corners.
    const Color redQuadrant = Color::rgba(230 / 255.0, 40 / 255.0, 40 / 255.0);
    for (const auto& view : views) {
        Rect placed = view->convertTo(view->imageRect(), root.get());
        // A quarter of the way in from the top left is the middle of that quadrant at whatever
        // size the image was drawn. Under aspect fill it is still visible, 18 - 10 = 8 points
        // inside the view.
        Point redMiddle{placed.minX() + placed.width() / 4, placed.minY() + placed.height() / 4};
        Color c = at(b, redMiddle);
        EXPECT_TRUE(near(c, redQuadrant, 0.05)) << int(view->contentMode()) << ": " << describe(c);
        Rect frame = view->frame();
        for (Point corner : {Point{frame.minX() + 0.5, frame.minY() + 0.5},
                             Point{frame.maxX() - 0.5, frame.maxY() - 0.5}}) {
            bool covered = placed.contains(corner);
            Color seen = at(b, corner);
            // Checks both directions: grey must show where the image does not reach and must not
            // show where it does. With topLeft, the first corner is covered and the second is not.
            EXPECT_EQ(near(seen, Color::white(0.85)), !covered)
                << int(view->contentMode()) << " corner " << corner.x << "," << corner.y;
        }
    }
}

TEST_F(RenderedScenesTest, SliderProgressAndSpinnerDrawAStillFrame) {
    auto root = scene(200, 70);
    auto slider = Slider::create({10, 4, 180, 31});
    slider->setValue(0.3);
    slider->minimumTrackTintColor = Color::rgba(1, 0.2, 0.2);
    auto progress = ProgressView::create();
    progress->setFrame({10, 44, 120, 4});
    progress->setProgress(0.6);
    auto spinner = ActivityIndicatorView::create(ActivityIndicatorStyle::large);
    spinner->setCenter({170, 50});
    // Time is not advanced between this call and the render, so the spinner is caught at its
    // starting phase and the golden image stays repeatable.
    spinner->startAnimating();
    root->addSubview(slider);
    root->addSubview(progress);
    root->addSubview(spinner);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "controls"));

    // The rectangle is in the slider's coordinates, so the probes add the slider's x of 10. The
    // height 19.5 is the slider's middle, 4 + 31 / 2.
    Rect thumb = slider->thumbRect(slider->bounds(), slider->trackRect(slider->bounds()), 0.3);
    EXPECT_TRUE(near(at(b, {10 + thumb.minX() / 2, 19.5}), Color::rgba(1, 0.2, 0.2), 0.06));
    EXPECT_TRUE(near(at(b, {180, 19.5}), Color::rgba(0.89, 0.89, 0.91), 0.03));
    EXPECT_TRUE(near(at(b, {10 + thumb.midX(), 19.5}), Color::whiteColor(), 0.03));
    // The bar runs from x = 10 to 130 and 0.6 of it is filled, up to 10 + 72 = 82. One probe lies
    // on each side of that point.
    EXPECT_TRUE(near(at(b, {40, 46}), Color::systemBlue(), 0.03));
    EXPECT_TRUE(near(at(b, {110, 46}), Color::rgba(0.89, 0.89, 0.91), 0.03));
}
