#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <gtest/gtest.h>

namespace zel::platform {
namespace {

TEST(HttpLoaderShared, DefaultsToCurlUntilReplacedAndBackAfterReset) {
    auto first = HttpLoader::shared();
    EXPECT_NE(std::dynamic_pointer_cast<CurlHttpLoader>(first), nullptr);
    EXPECT_EQ(HttpLoader::shared(), first);

    auto fake = std::make_shared<FakeHttpLoader>();
    HttpLoader::setShared(fake);
    EXPECT_EQ(HttpLoader::shared(), fake);

    HttpLoader::setShared(nullptr);
    auto fresh = HttpLoader::shared();
    EXPECT_NE(std::dynamic_pointer_cast<CurlHttpLoader>(fresh), nullptr);
    EXPECT_NE(fresh, first);
    HttpLoader::setShared(nullptr);
}

TEST(HttpReplyHeaders, LookupIgnoresCaseAndTakesTheFirstValue) {
    HttpReply reply;
    reply.headers = {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"ETag", "\"x\""}};
    EXPECT_EQ(reply.header("SET-COOKIE"), "a=1");
    EXPECT_EQ(reply.header("etag"), "\"x\"");
    EXPECT_FALSE(reply.header("Location"));
    EXPECT_FALSE(headerNameEquals("ETag", "ETags"));
}

} // namespace
} // namespace zel::platform
