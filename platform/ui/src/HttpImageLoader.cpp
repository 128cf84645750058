#include "zel/platform/ui/HttpImageLoader.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"

namespace zel::platform::ui {

namespace {

std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

std::optional<Size> pngSize(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 24 || !std::equal(std::begin(signature), std::end(signature), b.begin()))
        return std::nullopt;
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return std::nullopt;
    return Size{double(bigEndian(b, 16, 4)), double(bigEndian(b, 20, 4))};
}

std::optional<Size> gifSize(const std::vector<std::uint8_t>& b) {
    if (b.size() < 10 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F' || b[3] != '8')
        return std::nullopt;
    return Size{double(b[6] | (b[7] << 8)), double(b[8] | (b[9] << 8))};
}

std::optional<Size> jpegSize(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return std::nullopt;
        std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        std::size_t length = bigEndian(b, at + 2, 2);
        // Start-of-frame markers carry the size; C4, C8 and CC are other tables.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size())
                return std::nullopt;
            return Size{double(bigEndian(b, at + 7, 2)), double(bigEndian(b, at + 5, 2))};
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<Size> HttpImageLoader::decodedSize(const std::vector<std::uint8_t>& bytes) {
    if (auto s = pngSize(bytes))
        return s;
    if (auto s = jpegSize(bytes))
        return s;
    return gifSize(bytes);
}

void HttpImageLoader::load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
                           Completion completion) {
    auto latest = latest_;
    std::erase_if(latest->serials, [](const auto& entry) { return entry.first.expired(); });
    auto serial = ++latest->next;
    if (view) {
        latest->serials[view] = serial;
        view->setImage(nullptr);
    }
    const auto& scheme = url ? url->scheme() : std::nullopt;
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        if (completion)
            RunLoop::main()->post([completion] { completion(nullptr); });
        return;
    }
    HttpRequest request;
    request.url = url->absoluteString();
    std::weak_ptr<ImageView> weakView = view;
    HttpLoader::shared()->send(
        std::move(request), [latest, weakView, serial, completion](HttpReply reply) {
            ImagePtr image;
            bool ok = reply.status && *reply.status >= 200 && *reply.status < 300 && reply.body;
            if (ok)
                if (auto size = decodedSize(*reply.body))
                    image = Image::make(*size, 1);
            if (auto v = weakView.lock()) {
                auto found = latest->serials.find(v);
                if (found != latest->serials.end() && found->second == serial)
                    v->setImage(image);
            }
            if (completion)
                completion(image);
        });
}

} // namespace zel::platform::ui
