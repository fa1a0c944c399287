// The text, URL and digest helpers of core: UTF-8 repair (one U+FFFD per
// maximal ill-formed subpart), Common's URL-safe Base64, byte order marks,
// absolute URL parsing, and Crypto's MD5 of buffer prefixes and of files
// written to a temporary folder.
#include "core/common_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Decode, RepairsEachMaximalIllFormedSubpart) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"valid mix", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone continuation", "a\x80" "b", "a" + kFffd + "b"},
        {"bad lead bytes", "\xC0\xAF\xFF", kFffd + kFffd + kFffd},
        {"truncated three-byte at end", "x\xE2\x82", "x" + kFffd},
        {"truncated three-byte before ASCII", "\xE2\x82" "A", kFffd + "A"},
        {"truncated four-byte", "\xF0\x9F\x98", kFffd},
        {"overlong three-byte", "\xE0\x80\x80", kFffd + kFffd + kFffd},
        {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"zero bytes kept", Bytes({0, 'a', 0}), Bytes({0, 'a', 0})},
        // Around the word-at-a-time ASCII skip.
        {"long ASCII then multibyte", "abcdefghijklmnop\xC3\xA9", "abcdefghijklmnop\xC3\xA9"},
        {"bad byte inside a word", "abcdefg\x80hijklmnopq", "abcdefg" + kFffd + "hijklmnopq"},
        {"multibyte split across words", "abcdefg\xE2\x82\xAC" "abcdefgh", "abcdefg\xE2\x82\xAC" "abcdefgh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::DecodeUtf8(c.in), c.out) << c.name;
    }
}

TEST(CommonBase64, EncodesUrlSafeWithoutPadding) {
    struct Case {
        std::string bytes, text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {Bytes({0xFB, 0xFF}), "-_8"},
        {Bytes({0xFB, 0xFF, 0xBF}), "-_-_"},
        {Bytes({0, 0, 0}), "AAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Common::URLBase64Encode(c.bytes), c.text) << c.text;
        EXPECT_EQ(Common::URLBase64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(CommonBase64, DecodeAcceptsPaddingAndStandardAlphabet) {
    EXPECT_EQ(Common::URLBase64Decode("Zg=="), "f");
    EXPECT_EQ(Common::URLBase64Decode("Zg="), "f");
    EXPECT_EQ(Common::URLBase64Decode("Zm8="), "fo");
    EXPECT_EQ(Common::URLBase64Decode("+/8"), Bytes({0xFB, 0xFF}));
}

TEST(CommonBase64, RoundTripsEveryByteAtEveryLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        for (std::size_t extra = 0; extra < 3 && n + extra <= all.size(); ++extra) {
            const std::string bytes = all.substr(0, n + extra);
            const std::string text = Common::URLBase64Encode(bytes);
            EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
            EXPECT_EQ(Common::URLBase64Decode(text), bytes) << n + extra;
        }
    }
}

TEST(CommonBase64, DecodeRejectsBadText) {
    for (const char* bad : {"Z", "Zm9vY", "ab$d", "ab d", "Zg=a", "Zg==Zg==", "Z===", "====", "YWJj\n"}) {
        EXPECT_THROW(Common::URLBase64Decode(bad), std::invalid_argument) << bad;
    }
}

TEST(CommonText, ByteOrderMarkAndUtf8) {
    struct Case {
        const char* name;
        std::optional<std::string> in;
        std::optional<std::string> asString, asBytes;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"empty", "", "", ""},
        {"mark then A", bom + "A", "A", "A"},
        {"no mark", "AB", "AB", "AB"},
        {"mark alone is kept", bom, bom, bom},
        {"short prefix of a mark", "\xEF\xBB", kFffd, "\xEF\xBB"},
        {"only the first mark goes", bom + bom + "A", bom + "A", bom + "A"},
        {"bytes after the mark", bom + "A\xFF", "A" + kFffd, "A\xFF"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> in;
        if (c.in) in = *c.in;
        EXPECT_EQ(Common::RemoveBOMRetString(in), c.asString) << c.name;
        EXPECT_EQ(Common::RemoveBOMRetByte(in), c.asBytes) << c.name;
    }

    EXPECT_EQ(Common::GetBytesUTF8("h\xC3\xA9llo"), "h\xC3\xA9llo");
    EXPECT_EQ(Common::GetBytesUTF8(""), "");
    EXPECT_EQ(Common::GetBytesUTF8("a\xFF"), "a" + kFffd);
}

TEST(CommonUrl, ParsesAbsoluteUrls) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* userInfo;
        const char* host;
        std::int32_t port;
        bool isDefaultPort;
        const char* path;
        const char* query;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"https://Example.COM/a/b?x=1&y=2#top", "https", "", "example.com", 443, true, "/a/b", "?x=1&y=2", "#top"},
        {"http://user:pw@host:8080", "http", "user:pw", "host", 8080, false, "/", "", ""},
        {"HTTP://h:80/p", "http", "", "h", 80, true, "/p", "", ""},
        {"ws://[::1]:9000/sock?q", "ws", "", "[::1]", 9000, false, "/sock", "?q", ""},
        {"wss://h", "wss", "", "h", 443, true, "/", "", ""},
        {"http://h?x=/y", "http", "", "h", 80, true, "/", "?x=/y", ""},
        {"http://h/a b?c d#e f", "http", "", "h", 80, true, "/a%20b", "?c%20d", "#e%20f"},
        {"http://h/caf\xC3\xA9", "http", "", "h", 80, true, "/caf%C3%A9", "", ""},
        {"  http://h/x  ", "http", "", "h", 80, true, "/x", "", ""},
        {"file:///tmp/x", "file", "", "", -1, true, "/tmp/x", "", ""},
        {"mailto:someone@example.com", "mailto", "", "", -1, true, "someone@example.com", "", ""},
        {"custom+x://h:1/p", "custom+x", "", "h", 1, false, "/p", "", ""},
    };
    for (const auto& c : cases) {
        const Common::ParsedUrl u = Common::GetPathAndQueryFromURL(c.url);
        EXPECT_EQ(u.OriginalString, c.url);
        EXPECT_EQ(u.Scheme, c.scheme) << c.url;
        EXPECT_EQ(u.UserInfo, c.userInfo) << c.url;
        EXPECT_EQ(u.Host, c.host) << c.url;
        EXPECT_EQ(u.Port, c.port) << c.url;
        EXPECT_EQ(u.IsDefaultPort, c.isDefaultPort) << c.url;
        EXPECT_EQ(u.AbsolutePath, c.path) << c.url;
        EXPECT_EQ(u.Query, c.query) << c.url;
        EXPECT_EQ(u.Fragment, c.fragment) << c.url;
        EXPECT_EQ(u.PathAndQuery, std::string(c.path) + c.query) << c.url;
    }
}

TEST(CommonUrl, RejectsWhatIsNotAnAbsoluteUrl) {
    for (const char* bad : {"", "   ", "/relative/path", "relative", "://x", "1http://x", "ht tp://x", "http://",
                            "http:foo", "http:///p", "http://h:99999/", "http://h:12a/", "http://h:123456/",
                            "http://[::1/", "http://[::1]x/", "http://h st/"}) {
        EXPECT_THROW(Common::GetPathAndQueryFromURL(bad), std::invalid_argument) << '"' << bad << '"';
    }
}

TEST(CryptoMd5, DigestsOfBufferPrefixes) {
    EXPECT_EQ(Crypto::MD5ByStrLen("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::MD5ByStrLen("abc", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::MD5ByStrLen("abcdef", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::MD5ByStrLen("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    // Leading zero digits are kept ("x2").
    EXPECT_EQ(Crypto::MD5ByStrLen("message digest", 14), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_THROW(Crypto::MD5ByStrLen("abc", 4), std::invalid_argument);
    EXPECT_THROW(Crypto::MD5ByStrLen("abc", -1), std::invalid_argument);
}

class CryptoMd5File : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    testsupport::TempDir tmp{"md5"};
    std::filesystem::path dir = tmp.path();
};

TEST_F(CryptoMd5File, DigestsWholeFiles) {
    EXPECT_EQ(Crypto::MD5File(Write("abc", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::MD5File(Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
    // Larger than one read chunk, with zero bytes in it.
    std::string big(200'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    EXPECT_EQ(Crypto::MD5File(Write("big", big)),
              Crypto::MD5ByStrLen(big, static_cast<std::int32_t>(big.size())));
}

TEST_F(CryptoMd5File, FailsWhenTheFileCannotBeOpened) {
    EXPECT_THROW(Crypto::MD5File(dir / "missing"), std::runtime_error);
    EXPECT_THROW(Crypto::MD5File(dir), std::runtime_error);
}

}  // namespace
}  // namespace ardel
