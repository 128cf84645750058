/*
 * Lets a test decide when and how a stream URL request ends. Each subscription becomes an entry in
 * the list, which the test then completes or fails by index.
 */
#pragma once

#include "zel/providers/ZelStreamUrlProvider.hpp"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// A stream-URL provider whose requests the test answers by hand.
class ScriptedStreamUrlProvider : public ZelStreamUrlProvider {
public:
    struct Request {
        JsonObject data;
        platform::rx::SingleObserver<platform::Url> observer;
        bool disposed = false;
    };
    std::vector<std::shared_ptr<Request>> requests;

    platform::rx::Single<platform::Url> streamUrl(const JsonObject& data) override {
        return platform::rx::Single<platform::Url>(
            [this, data](platform::rx::SingleObserver<platform::Url> observer) {
                // The list and the disposer share this object, so a cancelled request stays in the
                // list with its flag set.
                auto request = std::make_shared<Request>(Request{data, observer});
                requests.push_back(request);
                return platform::rx::makeDisposable([request] { request->disposed = true; });
            });
    }
    void answer(std::size_t index, const std::string& url) {
        // An index without a request throws std::out_of_range, and the text must parse as a URL
        // because the result is dereferenced unchecked.
        requests.at(index)->observer.success(*platform::Url::parse(url));
    }
    void fail(std::size_t index, std::exception_ptr error) {
        requests.at(index)->observer.error(std::move(error));
    }
};

} // namespace zel::test
