/*
 * Checks, without sending a request, the parts around a loader: the shared instance, header
 * lookup, the collector of header lines and the default cap on a body.
 */
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/platform/net/HttpHeaderCollector.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zel::platform {
namespace {

TEST(HttpLoaderShared, AbsentUntilInstalledThenTheInstalledOneUntilRemoved) {
    // The shared loader is global, so the test clears it first rather than count on what ran
    // before.
    HttpLoader::setShared(nullptr);
    EXPECT_THROW(HttpLoader::shared(), std::logic_error);

    auto fake = std::make_shared<FakeHttpLoader>();
    HttpLoader::setShared(fake);
    EXPECT_EQ(HttpLoader::shared(), fake);

    HttpLoader::setShared(nullptr);
    EXPECT_THROW(HttpLoader::shared(), std::logic_error);
}

TEST(HttpReplyHeaders, LookupIgnoresCaseAndTakesTheFirstValue) {
    HttpReply reply;
    reply.headers = {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"ETag", "\"x\""}};
    EXPECT_EQ(reply.header("SET-COOKIE"), "a=1");
    EXPECT_EQ(reply.header("etag"), "\"x\"");
    EXPECT_FALSE(reply.header("Location"));
    EXPECT_FALSE(headerNameEquals("ETag", "ETags"));
}

TEST(HttpHeaderCollector, ReadsTheLastBlockWithFoldedLinesAndSkipsJunk) {
    HttpHeaderCollector collector;
    // A new status line starts the headers afresh, which drops X-Early. A folded line joins the
    // one before it with a single space, giving "a b"; a line with no colon is accepted but adds
    // nothing.
    for (const char* line : {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "\r\n",
                             "HTTP/1.1 200 OK\r\n", "Content-Type :  text/plain \r\n",
                             "X-Long: a\r\n", "\t b\r\n", "no colon here\r\n", "\r\n"})
        EXPECT_TRUE(collector.addLine(line));
    EXPECT_EQ(collector.headers(),
              (HttpHeaders{{"Content-Type", "text/plain"}, {"X-Long", "a b"}}));
    EXPECT_FALSE(collector.tooLarge());
}

TEST(HttpHeaderCollector, StopsTakingLinesPastTheLimit) {
    HttpHeaderCollector collector;
    const std::string line = "X-Filler: " + std::string(1000, 'y') + "\r\n";
    std::size_t taken = 0;
    while (collector.addLine(line))
        ++taken;
    EXPECT_TRUE(collector.tooLarge());
    // The limit counts raw bytes, line ending included: 10 + 1000 + 2 = 1012 a line, and the line
    // that would cross it is refused whole.
    EXPECT_EQ(taken, maxHeaderBytes / line.size());
    EXPECT_EQ(collector.headers().size(), taken);
    EXPECT_FALSE(collector.addLine("X-Small: 1\r\n"));
}

TEST(HttpRequestDefaults, RepliesAreBoundedUnlessTheCallerSaysOtherwise) {
    EXPECT_EQ(HttpRequest{}.maxBodyBytes, defaultMaxBodyBytes);
    EXPECT_EQ(defaultMaxBodyBytes, 16u * 1024 * 1024);
}

} // namespace
} // namespace zel::platform
