#include "net/HTTP_BodyPassword.h"
#include "net/HTTP_Digest.h"
#include "net/HTTP_HeaderAuthenticate.h"
#include "net/HTTP_HeaderAuthorization.h"
#include "net/HTTP_SecurityToken.h"
#include "net/HTTP_URLEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::string_literals;

TEST(HTTP_URLEncoding, EveryByteSurvives) {
    EXPECT_EQ(encodeURLEncoding("aZ09 <&+%>"), "aZ09+%3C%26%2B%25%3E");
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(decodeURLEncoding(encodeURLEncoding(all)), all);
}

TEST(HTTP_URLEncoding, BrokenEscapes) {
    const struct {
        const char* text;
        std::string decoded;
    } cases[] = {{"%41%4a%4A+%", "AJJ %"}, {"%4", "%4"},       {"x%zzy", "x\0y"s}, {"%4zq", "\x04q"},
                 {"%-1", "\xFF"},          {"%%41", "\0001"s}, {"% 4", "\x04"},    {"%0x", "\0"s}};
    for (const auto& row : cases)
        EXPECT_EQ(decodeURLEncoding(row.text), row.decoded) << row.text;
}

TEST(HTTP_BodyPassword, NoSpellingThatTheEnvelopeReadsHidesIt) {
    for (const char* body : {"<Request userPassword=\"x\"/>", "<MethodParameter name='syspwd'>", "sys%70wd",
                             "%75serPassword", "name='sys&#112;wd'", "name='s&#x79;s&#0000112;&#x00077;d'",
                             "CommandBody=%3Ca+n%3D%27sys%26%23112%3Bwd"})
        EXPECT_TRUE(requestBodyContainsPassword(body)) << body;
    for (const char* body : {"", "userpassword", "sys pwd", "sys&#112wd", "sys&#;pwd", "&#x;&#",
                             "&#99999999999;", "%", "<Request uuid='1'/>"})
        EXPECT_FALSE(requestBodyContainsPassword(body)) << body;
}

namespace {

bool parse(HTTP_HeaderAuthenticateBase& header, const std::string& value) {
    const std::string line = "WWW-Authenticate: " + value + "\r\n";
    return header.parse(&line);
}

} // namespace

TEST(HTTP_HeaderAuthenticate, Challenges) {
    HTTP_HeaderWWWAuthenticate basic;
    ASSERT_TRUE(parse(basic, "basic realm=\"a, b\""));
    EXPECT_EQ(basic.getScheme(), AUTHENTICATION_BASIC);
    EXPECT_EQ(basic.getRealm(), "a, b");

    HTTP_HeaderWWWAuthenticate digest;
    ASSERT_TRUE(parse(digest, "DIGEST realm=\"x, nonce=evil, \\\" y\",  Nonce=\"n\", opaque=o, stale=TRUE,"
                              "algorithm=md5-SESS, qop=\"auth,auth-int\", "
                              "domain=\"/a  /b\", unknown=1,"));
    EXPECT_EQ(digest.getScheme(), AUTHENTICATION_DIGEST);
    EXPECT_EQ(digest.getRealm(), "x, nonce=evil, \\\" y");
    EXPECT_EQ(digest.getNonce(), "n");
    EXPECT_EQ(digest.getOpaque(), "o");
    EXPECT_TRUE(digest.getStale());
    EXPECT_EQ(digest.getAlgorithm(), DIGEST_MD5_SESS);
    EXPECT_EQ(digest.getQop(), "auth,auth-int");
    EXPECT_EQ(digest.getDomains(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(digest.isDomainSupported("/a/x"));
    EXPECT_FALSE(digest.isDomainSupported("/c"));

    for (const char* broken : {"Basic", "Digest", "Basic realm=x", "Basic realm=\"x", "NTLM abc",
                               "Digest nonce=\"\"", "Digest realm= ", ""}) {
        HTTP_HeaderWWWAuthenticate header;
        EXPECT_FALSE(parse(header, broken)) << broken;
    }
    HTTP_HeaderWWWAuthenticate unclosed;
    ASSERT_TRUE(parse(unclosed, "Digest realm=\"r, nonce=n\\"));
    EXPECT_EQ(unclosed.getNonce(), "");
}

TEST(HTTP_HeaderAuthorization, Values) {
    const auto valueOf = [](const HTTP_HeaderAuthorizationBase& header) {
        std::string out = "before ";
        return header.serialize(&out) ? out.substr(7) : "nothing, and " + out + "stands";
    };
    HTTP_HeaderProxyAuthorization basic;
    EXPECT_EQ(valueOf(basic), "nothing, and before stands");
    basic.setScheme(AUTHENTICATION_BASIC);
    basic.setUsername("Aladdin");
    basic.setPassword("open sesame");
    EXPECT_EQ(valueOf(basic), "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");

    HTTP_HeaderAuthorization digest; // the example of RFC 2617, 3.5
    digest.setScheme(AUTHENTICATION_DIGEST);
    digest.setAlgorithm(DIGEST_MD5);
    digest.setUsername("Mufasa");
    digest.setRealm("testrealm@host.com");
    digest.setPassword("Circle Of Life");
    digest.setMethod(HTTP_METHOD_GET);
    digest.setUri("/dir/index.html");
    digest.setNonce("dcd98b7102dd2f0e8b11d0f600bfb0c093");
    digest.setOpaque("5ccc069c403ebaf9f0171e9517f40e41");
    digest.setQop("auth");
    digest.setNonceCount(1);
    digest.setCnonce("0a4f113b");
    EXPECT_EQ(valueOf(digest),
              "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", algorithm=MD5, "
              "response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", "
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"\r\n");
    digest.setUsername("a\"b\\c");
    EXPECT_NE(valueOf(digest).find("username=\"a\\\"b\\\\c\","), std::string::npos) << valueOf(digest);
    digest.setQop("auth-int");
    EXPECT_EQ(valueOf(digest), "nothing, and before stands");
}
