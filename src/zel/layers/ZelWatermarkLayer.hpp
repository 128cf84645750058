#pragma once

#include "zel/config/ZelWatermark.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/View.hpp"

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace zel {

namespace platform::ui {
class ImageView;
}

/// Keeps the watermark's picture in one corner of a 16:9 frame centred in the player. The
/// frame is 90 % of the width, or, when a side safe-area inset is in force, 90 % of the
/// height; the picture is a quarter of the frame's height, square.
class ZelWatermarkLayer : public platform::ui::View, public ZelPlayerLayer {
public:
    static std::shared_ptr<ZelWatermarkLayer> create(const platform::ui::Rect& frame = {});

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    /// Stored only: the next layout pass picks the picture's size by it.
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override;

    const std::shared_ptr<ZelWatermark>& watermark() const { return watermark_; }
    /// Loads the picture and moves it to the watermark's corner at once.
    void setWatermark(std::shared_ptr<ZelWatermark> watermark);

    /// Does nothing: picture and placement stay.
    void reset() override {}
    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::ImageView>& watermarkImageView() const {
        return watermarkImageView_;
    }
    /// The centred 16:9 frame the picture is kept in.
    const std::shared_ptr<platform::ui::LayoutGuide>& frameGuide() const { return frameGuide_; }

    std::string typeName() const override { return "ZelWatermarkLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelWatermarkLayer(const platform::ui::Rect& frame);

private:
    using Constraints = std::vector<platform::ui::LayoutConstraintPtr>;
    /// Size class (none for `unknown`), position and frame key of the active sets.
    using Selection =
        std::tuple<std::optional<ZelSizeClass::SmartType>, ZelWatermark::Position, int>;

    void composeLayoutConstraints();
    void composeWatermark(const std::shared_ptr<ZelWatermark>& watermark);
    void activateConstraints(ZelSizeClass::SmartType sizeClass, ZelWatermark::Position position);
    ZelSizeClass::SmartType currentSmartType() const;
    ZelWatermark::Position currentPosition() const;

    std::shared_ptr<ZelWatermark> watermark_;
    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::shared_ptr<platform::ui::ImageView> watermarkImageView_;
    std::shared_ptr<platform::ui::LayoutGuide> frameGuide_;
    std::map<ZelSizeClass::SmartType, Constraints> constraintsForSizeClassType_;
    std::map<ZelWatermark::Position, Constraints> constraintsForPosition_;
    std::map<int, Constraints> constraintsForSafeArea_;
    std::optional<Selection> activeSelection_;
};

} // namespace zel
