/*
 * Watches a player item's timed metadata for ad keys and fetches the ads they stand for. Each
 * metadata text that is a JSON object with a string "ad_key" is turned into an address, requested,
 * and parsed into items for the delegate. The subscription refers to the observer weakly, while a
 * running request holds it strongly until its reply is delivered.
 */
#include "zel/session/ZelTimedMetaDataObserver.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/session/ZelTimedMetaDataAdTagParser.hpp"
#include "zel/session/ZelTimedMetaDataObserverDelegate.hpp"

#include <nlohmann/json.hpp>

namespace zel {

namespace {

// The characters RFC 3986 allows unescaped in a URL. The ranges are spelled out so that the result
// does not depend on the locale.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned, or those above 0x7F could give a negative index into hex. A
    // space, 0x20, takes hex[2] and hex[0] and becomes "%20"; a UTF-8 letter of two bytes becomes
    // two such groups.
    for (const unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace

std::shared_ptr<ZelTimedMetaDataObserver>
ZelTimedMetaDataObserver::create(std::shared_ptr<platform::av::PlayerItem> playerItem,
                                 std::string triggerUrlPath) {
    std::shared_ptr<ZelTimedMetaDataObserver> observer(
        new ZelTimedMetaDataObserver(std::move(playerItem), std::move(triggerUrlPath)));
    // Subscribing waits until the shared pointer exists, as the callback needs a weak one. A
    // strong one would form a cycle, since the observer owns the subscription. Without an item the
    // observer stays idle.
    if (observer->item_) {
        std::weak_ptr<ZelTimedMetaDataObserver> weak = observer;
        // The relay hands its current value to every new subscriber; only changes count.
        observer->subscription_ = observer->item_->timedMetadataObservable().skip(1).subscribe(
            [weak](const std::optional<std::vector<platform::av::MetadataItem>>& items) {
                if (auto self = weak.lock())
                    self->timedMetadataDidChange(items);
            });
    }
    return observer;
}

ZelTimedMetaDataObserver::ZelTimedMetaDataObserver(std::shared_ptr<platform::av::PlayerItem> item,
                                                   std::string triggerUrlPath)
    : item_(std::move(item)), triggerUrlPath_(std::move(triggerUrlPath)) {}

ZelTimedMetaDataObserver::~ZelTimedMetaDataObserver() {
    if (subscription_)
        subscription_->dispose();
}

void ZelTimedMetaDataObserver::cleanup() {
    delegate_.reset();
    // The field is emptied before disposal, so a second cleanup or the destructor finds nothing
    // left to dispose.
    if (auto subscription = std::exchange(subscription_, nullptr))
        subscription->dispose();
}

void ZelTimedMetaDataObserver::timedMetadataDidChange(
    const std::optional<std::vector<platform::av::MetadataItem>>& items) {
    if (!items) {
        ZelLogger::sharedInstance().log(ZelLogType::debug, ZelOSLog::ZelMediaSessionLog(),
                                        "Timed metadata nil");
        return;
    }
    // Texts without an ad key are passed over, and every usable key starts a request of its own.
    for (const auto& item : *items) {
        const auto key = item.stringValue ? adKeyOf(*item.stringValue) : std::nullopt;
        if (!key)
            continue;
        if (auto url = adTagUrl(*key))
            loadAdItems(*url);
    }
}

// {"ad_key":"x1"} gives x1; plain text, a JSON array or a numeric ad_key gives nothing.
std::optional<std::string> ZelTimedMetaDataObserver::adKeyOf(const std::string& text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto key = value.find("ad_key");
    if (key == value.end() || !key->is_string())
        return std::nullopt;
    return key->get<std::string>();
}

std::optional<platform::Url> ZelTimedMetaDataObserver::adTagUrl(const std::string& adKey) const {
    // Only the key is encoded, so a "&" or "/" in it cannot alter the address; the configured path
    // is used as it stands.
    auto url = platform::Url::parse(triggerUrlPath_ + percentEncoded(adKey));
    if (!url || !url->scheme() || !url->host() || url->host()->empty())
        return std::nullopt;
    if (!url->isWebAddress())
        return std::nullopt;
    return url;
}

void ZelTimedMetaDataObserver::loadAdItems(const platform::Url& url) {
    auto task = ZelDataRequestTask<ZelTimedMetaDataAdTagParser>::create(
        ZelUrlRequest(url, ZelUrlRequestMethod::get),
        std::make_shared<ZelTimedMetaDataAdTagParser>());
    // The task keeps itself until its reply; the reply holds the observer until delivered.
    task->asObservable().subscribe(
        [self = shared_from_this()](const std::optional<std::vector<ZelAdvertisementItem>>& items) {
            if (items)
                self->deliverAdItems(*items);
        },
        [](std::exception_ptr) {});
}

void ZelTimedMetaDataObserver::deliverAdItems(const std::vector<ZelAdvertisementItem>& items) {
    // After cleanup() the delegate is unset, so a reply that arrives later is dropped here.
    if (auto delegate = delegate_.lock())
        delegate->timedMetaDataObserverDidLoadAdItems(*this, items);
}

} // namespace zel
