#pragma once

#include "zel/platform/net/CurlHttpLoader.hpp"

#include <utility>

namespace zel::test {

/// The real loader, counting the exchanges that still owe an answer.
class CountingHttpLoader : public platform::HttpLoader {
public:
    void send(platform::HttpRequest request, Completion completion) override {
        ++outstanding;
        inner_.send(std::move(request), [this, completion](platform::HttpReply reply) {
            --outstanding;
            completion(std::move(reply));
        });
    }
    int outstanding = 0;

private:
    platform::CurlHttpLoader inner_;
};

} // namespace zel::test
