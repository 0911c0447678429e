#include "foundation/URL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ns;

TEST(URL, ParsesItsParts)
{
    using Text = std::optional<std::string>;
    struct Row
    {
        const char* text;
        Text scheme, user, password, host;
        std::optional<int> port;
        Text path, query, fragment;
        std::string resourceSpecifier;
    } rows[] = {
        {"http://www.example.com/a/b?x=1&y=2#top",
         "http",
         {},
         {},
         "www.example.com",
         {},
         "/a/b",
         "x=1&y=2",
         "top",
         "//www.example.com/a/b?x=1&y=2#top"},
        {"https://user:p%40ss@host:8443/",
         "https",
         "user",
         "p@ss",
         "host",
         8443,
         "/",
         {},
         {},
         "//user:p%40ss@host:8443/"},
        {"http://127.0.0.1:8080", "http", {}, {}, "127.0.0.1", 8080, "", {}, {}, "//127.0.0.1:8080"},
        {"http://[::1]:80/path%20with/",
         "http",
         {},
         {},
         "::1",
         80,
         "/path with",
         {},
         {},
         "//[::1]:80/path%20with/"},
        {"fb123456://authorize#access_token=abc&expires_in=0",
         "fb123456",
         {},
         {},
         "authorize",
         {},
         "",
         {},
         "access_token=abc&expires_in=0",
         "//authorize#access_token=abc&expires_in=0"},
        {"tel:0612345678", "tel", {}, {}, {}, {}, {}, {}, {}, "0612345678"},
        {"mailto:ann@example.com", "mailto", {}, {}, {}, {}, {}, {}, {}, "ann@example.com"},
        {"FOO", {}, {}, {}, {}, {}, "FOO", {}, {}, "FOO"},
        {"/relative/path?q", {}, {}, {}, {}, {}, "/relative/path", "q", {}, "/relative/path?q"},
        {"file:///tmp/a%20b", "file", {}, {}, "", {}, "/tmp/a b", {}, {}, "///tmp/a%20b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = URL::withString(row.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), row.text);
        EXPECT_EQ(url->description(), row.text);
        EXPECT_EQ(url->scheme(), row.scheme);
        EXPECT_EQ(url->user(), row.user);
        EXPECT_EQ(url->password(), row.password);
        EXPECT_EQ(url->host(), row.host);
        EXPECT_EQ(url->port(), row.port);
        EXPECT_EQ(url->path(), row.path);
        EXPECT_EQ(url->query(), row.query);
        EXPECT_EQ(url->fragment(), row.fragment);
        EXPECT_EQ(url->resourceSpecifier(), row.resourceSpecifier);
    }
}

TEST(URL, InvalidTextGivesNothing)
{
    for (const char* text :
         {"", "http://exa mple.com", "http://example.com/%zz", "http://example.com/%4",
          "http://example.com/\xc3\xa9", "http://example.com/a\"b", "http://example.com/<b>", "a#b#c",
          "http://host:port/", "http://host:99999/", "http://[::1/", "tab\there", "http://example.com/{x}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::withString(text));
    }
}

TEST(URL, MakesFileURLsAndAppendsComponents)
{
    auto file = URL::fileURL("/tmp/my file#1.png");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->absoluteString(), "file:///tmp/my%20file%231.png");
    EXPECT_TRUE(file->isFileURL());
    EXPECT_EQ(file->path(), "/tmp/my file#1.png");

    auto base = URL::withString("http://h/api?x=1");
    auto longer = base->URLByAppendingPathComponent("me feed");
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->absoluteString(), "http://h/api/me%20feed?x=1");
    EXPECT_TRUE(URL::withString("http://h/a")->isEqual(*URL::withString("http://h/a")));
    EXPECT_FALSE(URL::withString("tel:1")->URLByAppendingPathComponent("x"));
}
