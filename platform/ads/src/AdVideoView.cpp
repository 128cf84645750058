#include "AdVideoView.hpp"

#include "zel/platform/ui/GraphicsContext.hpp"

namespace zel::platform::ads {

void AdVideoView::draw(const ui::Rect& rect) {
    auto* context = ui::GraphicsContext::current();
    if (!context || !player_)
        return;
    auto frame = player_->currentVideoFrame();
    if (!frame || frame->pixels.empty())
        return;
    context->drawPixels({frame->width, frame->height, frame->stride, frame->pixels.data()}, rect,
                        ui::ContentMode::scaleAspectFit);
}

} // namespace zel::platform::ads
