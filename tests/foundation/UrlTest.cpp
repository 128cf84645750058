#include "zel/platform/Url.hpp"

#include <gtest/gtest.h>
#include <unordered_set>

using zel::platform::QueryItem;
using zel::platform::Url;

namespace {

Url url(std::string_view text) {
    auto parsed = Url::parse(text);
    if (!parsed) {
        ADD_FAILURE() << "no URL: " << text;
        return *Url::parse("invalid");
    }
    return *parsed;
}

struct ParseCase {
    std::string text;
    std::string absoluteString;
    bool absolute;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

} // namespace

TEST(UrlTest, ParsesAbsoluteUrlsAndRelativeReferencesIntoTheirParts) {
    const ParseCase cases[] = {
        {"https://example.com/path/x?y=1#top", "https://example.com/path/x?y=1#top", true, "https",
         "example.com", std::nullopt, "/path/x", "y=1", "top"},
        {"HTTP://example.com:8080/a/../b", "http://example.com:8080/b", true, "http", "example.com",
         8080, "/b", std::nullopt, std::nullopt},
        {"http://example.com", "http://example.com/", true, "http", "example.com", std::nullopt,
         "/", std::nullopt, std::nullopt},
        {"http://[::1]:9000/live.m3u8", "http://[::1]:9000/live.m3u8", true, "http", "::1", 9000,
         "/live.m3u8", std::nullopt, std::nullopt},
        {"file:///tmp/media.ts", "file:///tmp/media.ts", true, "file", std::nullopt, std::nullopt,
         "/tmp/media.ts", std::nullopt, std::nullopt},
        {"skd://key-id-42", "skd://key-id-42/", true, "skd", "key-id-42", std::nullopt, "/",
         std::nullopt, std::nullopt},
        {"https://h/p?q=a+b%20c&x=[1]", "https://h/p?q=a+b%20c&x=[1]", true, "https", "h",
         std::nullopt, "/p", "q=a+b%20c&x=[1]", std::nullopt},
        {"path/x?y=1", "path/x?y=1", false, std::nullopt, std::nullopt, std::nullopt, "path/x",
         "y=1", std::nullopt},
        {"/abs/path#frag", "/abs/path#frag", false, std::nullopt, std::nullopt, std::nullopt,
         "/abs/path", std::nullopt, "frag"},
        {"../a", "../a", false, std::nullopt, std::nullopt, std::nullopt, "../a", std::nullopt,
         std::nullopt},
        {"?only=query", "?only=query", false, std::nullopt, std::nullopt, std::nullopt, "",
         "only=query", std::nullopt},
        {"//cdn.example.com:8443/seg.ts", "//cdn.example.com:8443/seg.ts", false, std::nullopt,
         "cdn.example.com", 8443, "/seg.ts", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Url::parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->absoluteString(), c.absoluteString);
        EXPECT_EQ(parsed->isAbsolute(), c.absolute);
        EXPECT_EQ(parsed->scheme(), c.scheme);
        EXPECT_EQ(parsed->host(), c.host);
        EXPECT_EQ(parsed->port(), c.port);
        EXPECT_EQ(parsed->path(), c.path);
        EXPECT_EQ(parsed->query(), c.query);
        EXPECT_EQ(parsed->fragment(), c.fragment);
    }
}

TEST(UrlTest, RejectsTextsThatAreNoUrl) {
    const std::string texts[] = {
        "",
        "http://",
        "ht tp://x",
        "http://x/a b",
        " http://x/",
        "http://x/ ",
        "path with space",
        "http://x/\xC3\xA9",
        "caf\xC3\xA9",
        "a\tb",
        "line\nbreak",
        std::string("nul\0byte", 8),
        "http://x/%zz",
        "x%2",
        "http://x/{id}",
        "a|b",
        "a\\b",
        "say\"hi\"",
        "<tag>",
        "a^b",
        "a`b",
        "x#a#b",
        "http://x:99999/",
        "//host:port/x",
        // An escape in the host decodes to a raw byte no URL may carry.
        "https://userhttpon%Aes://user:pw",
        "http://h%AE/",
    };
    const auto base = Url::parse("https://h.example/a/");
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text).has_value());
        if (text.find("://") != std::string::npos) {
            EXPECT_FALSE(Url::parse(text, *base).has_value());
        }
    }
}

// The text check must agree with a full parse on every kind of text, refused ones included.
TEST(UrlTest, TellsAWebAddressFromItsTextAsAParseWould) {
    const std::string texts[] = {
        "http://h.example/a",
        "https://h.example:8443/a?b=c#d",
        "HTTPS://H.example/",
        "Http://h.example",
        "httpx://h.example/",
        "ftp://h.example/",
        "skd://content-id",
        "file:///tmp/x",
        "mailto:a@b.example",
        "http:relative",
        "//h.example/x",
        "/just/a/path",
        "",
        "http://",
        "http://x/a b",
        "http://x/%zz",
        "http://x:99999/",
        "http://h%AE/",
        "https://userhttpon%Aes://user:pw",
        "h+ttp://x/",
        "http://caf%C3%A9.example/",
        "http://user:p%40ss@h.example/a/../b?q=%20#f",
        "http://[::1]:8080/x",
        "http://[fe80::1%25eth0]/",
        "http://h.example:/x",
        "http://h.example:0x50/",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto parsed = Url::parse(text);
        EXPECT_EQ(Url::isWebAddress(text), parsed && parsed->isWebAddress());
    }
    EXPECT_TRUE(Url::isWebAddress("HTTPS://H.example/"));
    EXPECT_FALSE(Url::isWebAddress("skd://content-id"));
}

TEST(UrlTest, ResolvesReferencesAgainstABase) {
    auto base = url("http://h.com/a/b/c?q=1#f");
    const std::pair<std::string, std::string> cases[] = {
        {"d", "http://h.com/a/b/d"},
        {"d?x=1#y", "http://h.com/a/b/d?x=1#y"},
        {"../d", "http://h.com/a/d"},
        {"../../../../d", "http://h.com/d"},
        {"./", "http://h.com/a/b/"},
        {"/d", "http://h.com/d"},
        {"?y=2", "http://h.com/a/b/c?y=2"},
        {"#g", "http://h.com/a/b/c?q=1#g"},
        {"", "http://h.com/a/b/c?q=1"},
        {"//other:81/x", "http://other:81/x"},
        {"https://z.org/", "https://z.org/"},
        // An escaped host that decodes to a number reads as the address it names, as the same
        // text does on its own.
        {"//%36", "http://0.0.0.6/"},
    };
    for (const auto& [relative, expected] : cases) {
        SCOPED_TRACE(relative);
        auto resolved = Url::parse(relative, base);
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->absoluteString(), expected);
        EXPECT_TRUE(resolved->isAbsolute());
        EXPECT_EQ(Url::parse(resolved->absoluteString()), resolved);
    }
    EXPECT_FALSE(Url::parse("d e", base).has_value());
    EXPECT_FALSE(Url::parse("d|e", base).has_value());

    auto relativeBase = url("media/");
    EXPECT_FALSE(Url::parse("seg.ts", relativeBase).has_value());
    EXPECT_EQ(Url::parse("https://z.org/", relativeBase), url("https://z.org/"));
}

TEST(UrlTest, SplitsTheQueryIntoDecodedItems) {
    const std::pair<std::string, std::vector<QueryItem>> cases[] = {
        {"http://h/p?a=1&b&c=&d=x%20y%26z&e=a+b",
         {{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"d", "x y&z"}, {"e", "a+b"}}},
        {"http://h/p", {}},
        {"http://h/p?", {}},
        {"http://h/p?&&a=1&", {{"a", "1"}}},
        {"http://h/p?k=v=w#a=b", {{"k", "v=w"}}},
        {"seg.ts?n%20ame=%2F", {{"n ame", "/"}}},
    };
    for (const auto& [text, items] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(url(text).queryItems(), items);
    }
}

TEST(UrlTest, ReplacesTheQueryWithEncodedItems) {
    struct Case {
        std::string url;
        std::vector<QueryItem> items;
        std::string expected;
    };
    const Case cases[] = {
        {"http://h/p?old=1#f", {{"a b", "x&y/z?"}}, "http://h/p?a%20b=x%26y/z?#f"},
        {"http://h/p",
         {{"flag", std::nullopt}, {"e", "\xC3\xA9"}, {"sum", "1+2=3"}},
         "http://h/p?flag&e=%C3%A9&sum=1%2B2%3D3"},
        {"http://h/p?old=1#f", {}, "http://h/p#f"},
        {"seg.ts?old=1#t", {{"t", "a b"}}, "seg.ts?t=a%20b#t"},
        {"//cdn/seg.ts", {{"k", "v"}}, "//cdn/seg.ts?k=v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto edited = url(c.url).withQueryItems(c.items);
        EXPECT_EQ(edited.absoluteString(), c.expected);
        EXPECT_EQ(edited.queryItems(), c.items);
        EXPECT_EQ(Url::parse(edited.absoluteString()), edited);
    }
}

TEST(UrlTest, AppendsQueryItemsAfterTheQueryAsWritten) {
    EXPECT_EQ(url("http://h/p?a=1").appendingQueryItem("b", "2 3").absoluteString(),
              "http://h/p?a=1&b=2%203");
    EXPECT_EQ(url("http://h/p#f").appendingQueryItem("b", std::nullopt).absoluteString(),
              "http://h/p?b#f");
    EXPECT_EQ(url("http://h/p?x=a+b").appendingQueryItem("y", "&").absoluteString(),
              "http://h/p?x=a+b&y=%26");
    EXPECT_EQ(url("list.m3u8").appendingQueryItem("token", "t/1").absoluteString(),
              "list.m3u8?token=t/1");
}

TEST(UrlTest, AppendsAnItemAsTheCallerEscapedIt) {
    EXPECT_EQ(url("http://h/p?a=%2F#f").appendingPercentEncodedQueryItem("t=x=1~/*%2F"),
              url("http://h/p?a=%2F&t=x=1~/*%2F#f"));
    EXPECT_EQ(url("http://h/p?").appendingPercentEncodedQueryItem("t=1"), url("http://h/p?t=1"));
    // What would split the item, end the query or is no URL at all is refused, not escaped.
    for (std::string item : {"t=a&b", "t=a#b", "t=a b", "t=%G1", "t=\xC3\xA9"}) {
        EXPECT_FALSE(url("http://h/p").appendingPercentEncodedQueryItem(item)) << item;
    }
}

TEST(UrlTest, AppendsPathComponentsWithOneSlash) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"http://h/base", "seg 1.ts", "http://h/base/seg%201.ts"},
        {"http://h/base/", "x", "http://h/base/x"},
        {"http://h/base/", "/x", "http://h/base/x"},
        {"http://h", "x", "http://h/x"},
        {"http://h/a?q=1#f", "b/c", "http://h/a/b/c?q=1#f"},
        {"http://h/a", "50%", "http://h/a/50%25"},
        {"dir?q=1", "x", "dir/x?q=1"},
        {"//cdn/live", "x.ts", "//cdn/live/x.ts"},
    };
    for (const auto& [base, component, expected] : cases) {
        SCOPED_TRACE(base + " + " + component);
        auto appended = url(base).appendingPathComponent(component);
        EXPECT_EQ(appended.absoluteString(), expected);
        EXPECT_EQ(appended.lastPathComponent(), component.substr(component.rfind('/') + 1));
    }
}

TEST(UrlTest, NamesTheLastPathComponentAndItsExtension) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"http://h/a/seg%201.ts?x=y.z", "seg 1.ts", "ts"},
        {"http://h/a/dir/", "dir", ""},
        {"http://h/", "/", ""},
        {"http://h/a/archive.tar.gz", "archive.tar.gz", "gz"},
        {"http://h/.hidden", ".hidden", ""},
        {"master.m3u8", "master.m3u8", "m3u8"},
    };
    for (const auto& [text, component, extension] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(url(text).lastPathComponent(), component);
        EXPECT_EQ(url(text).pathExtension(), extension);
    }
}

TEST(UrlTest, ComparesAndHashesByNormalisedText) {
    EXPECT_EQ(url("http://h"), url("http://h/"));
    EXPECT_EQ(url("HTTP://h/a/./b"), url("http://h/a/b"));
    EXPECT_NE(url("http://h/a"), url("http://h/b"));
    EXPECT_NE(url("a"), url("./a"));

    std::unordered_set<Url> set{url("http://h"), url("http://h/"), url("http://h/x")};
    EXPECT_EQ(set.size(), 2u);
}
