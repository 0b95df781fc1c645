#include "TestServer.h"
#include "log/Debug_Printf.h"
#include "net/HTTP_Digest.h"
#include "net/HTTP_Exception.h"
#include "net/HTTP_Session.h"
#include "net/HTTP_Types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

/// Takes one connection for each of its replies, in order, and keeps what was sent on it.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<std::string> replies, bool closes = true)
        : replies_(std::move(replies)), closes_(closes) {
        EXPECT_TRUE(listener_.create(Socket_Socket::TRANSPORT_TCP, true) && listener_.bind("127.0.0.1", 0) &&
                    listener_.listen());
        thread_ = std::thread([this] { serve(); });
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;
    ~ScriptedPeer() { finish(); }

    unsigned short port() const { return listener_.getLocalPort(); }
    /// What came, connection by connection, once all replies are given.
    const std::vector<std::string>& requests() {
        finish();
        return requests_;
    }

private:
    void finish() {
        if (thread_.joinable())
            thread_.join();
    }
    void serve() {
        for (const std::string& reply : replies_) {
            auto connection = std::make_unique<Socket_SocketImpl>();
            if (!listener_.accept(connection.get()))
                return;
            requests_.push_back(readRequest(*connection));
            bool flag = false;
            connection->write(reply.data(), static_cast<unsigned>(reply.size()), flag);
            if (!closes_)
                open_.push_back(std::move(connection));
        }
    }
    static std::string readRequest(Socket_SocketImpl& connection) {
        const std::string lengthName = "Content-Length: ";
        while (true) {
            const std::string_view text = connection.arrived();
            const std::size_t head = text.find("\r\n\r\n");
            const std::size_t length = text.find(lengthName);
            if (head != std::string_view::npos && length != std::string_view::npos &&
                text.size() >= head + 4 + std::stoul(std::string(text.substr(length + lengthName.size()))))
                return std::string(text);
            if (!connection.receiveMore(5))
                return std::string(text);
        }
    }

    std::vector<std::string> replies_;
    bool closes_;
    Socket_SocketImpl listener_;
    std::vector<std::string> requests_;
    std::vector<std::unique_ptr<Socket_SocketImpl>> open_;
    std::thread thread_;
};

/// One outgoing call.
struct Call {
    explicit Call(unsigned short port, int returnPortMin = 0, int returnPortMax = 0,
                  const char* returnAddress = nullptr)
        : session(HTTP_FactoryAllocateSession("Test Agent")),
          file(session
                   ->getHttpConnection(returnAddress, returnPortMin, returnPortMax, {"127.0.0.1", port},
                                       "Mufasa", "Circle Of Life")
                   ->getRequest(HTTP_METHOD_POST, "/BrindlexServer")) {}
    bool send(const std::string& body = "<a b=\"c d\"/>") {
        return file->sendRequest(HTTP_CONTENT_TYPE_FORM_URLENCODED, "CommandBody", body.data(),
                                 static_cast<int>(body.size()));
    }
    std::string body() const {
        char* text = nullptr;
        int length = 0;
        return file->getEntityBody(text, length) ? std::string(text, static_cast<std::size_t>(length)) : "";
    }

    std::unique_ptr<HTTP_Session> session;
    HTTP_File* file;
};

const std::string plainRequest = "POST /BrindlexServer HTTP/1.0\r\n"
                                 "User-Agent: Test Agent\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Content-Length: 24\r\n"
                                 "Connection: Keep-Alive\r\n"
                                 "\r\n"
                                 "%3Ca+b%3D%22c+d%22%2F%3E";

/// The lowest of that many ports in a row, below those that the platform gives out by itself, none of which
/// is in use or lingers from an earlier run; 0 if there are none.
int findFreePorts(int count) {
    const auto isFree = [](int port) {
        Socket_SocketImpl probe;
        return probe.create(Socket_Socket::TRANSPORT_TCP, false) &&
               probe.bind("", static_cast<unsigned short>(port));
    };
    int lowest = 10000;
    for (int port = lowest; port < 32000; ++port) {
        if (!isFree(port))
            lowest = port + 1;
        else if (port - lowest + 1 == count)
            return lowest;
    }
    return 0;
}

std::string parameterOf(const std::string& request, const std::string& name) {
    const std::size_t begin = request.find(", " + name + "=");
    EXPECT_NE(begin, std::string::npos) << name << " in " << request;
    std::string value = request.substr(begin + name.size() + 3);
    value = value.substr(0, value.find_first_of(",\r"));
    std::erase(value, '"');
    return value;
}

} // namespace

TEST(HTTP_Client, SendsOneRequestAndReadsOneReply) {
    const struct {
        const char* reply;
        int code;
        const char* body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\na\r\nb\nrest", 200, "a\r\nb\n"},
        {"HTTP/1.0 200 OK\r\n\r\na\r\nb\n\rc", 200, "abc"},
        {"HTTP/1.0 200 OK\r\n\r\n", 200, ""},
        {"HTTP/1.0 500 NO\r\nContent-Length: 2\r\n\r\nno", 500, "no"},
        {"HTTP/1.0 418 I'm a teapot\r\n\r\n", 418, ""},
    };
    for (const auto& row : cases) {
        ScriptedPeer peer({row.reply});
        Call call(peer.port());
        EXPECT_THROW(call.file->getReturnCode(), HTTP_Exception);
        ASSERT_TRUE(call.send()) << row.reply;
        EXPECT_EQ(call.file->getReturnCode(), row.code);
        EXPECT_EQ(call.body(), row.body);
        EXPECT_THAT(peer.requests(), ElementsAre(plainRequest));
    }
}

TEST(HTTP_Client, ABrokenReplyIsAFailure) {
    for (const char* reply :
         {"", "HTTP/1.1 200\r\n\r\n", "nonsense", "HTTP/1.1 200 OK\r\nno header\r\n\r\n",
          "HTTP/1.1 200 OK\r\nA: b\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc",
          "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nabc", "HTTP/1.1 401 X\r\n\r\n",
          "HTTP/1.1 407 X\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n",
          "HTTP/1.1 401 X\r\nWWW-Authenticate: Basic\r\n\r\n",
          "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest nonce=n,qop=auth-int\r\n\r\n"}) {
        ScriptedPeer peer({reply});
        Call call(peer.port());
        EXPECT_FALSE(call.send()) << reply;
    }
}

TEST(HTTP_Client, AReplyThatSaysItIsEmptyIsNotWaitedFor) {
    ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false);
    Call call(peer.port());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(call.send());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

TEST(HTTP_Client, NobodyToCallIsAFailure) {
    EXPECT_FALSE(Call(0).send());
    unsigned short unused = 0;
    {
        ScriptedPeer peer({});
        unused = peer.port();
    }
    EXPECT_FALSE(Call(unused).send());
    const auto session = HTTP_FactoryAllocateSession("x");
    EXPECT_FALSE(session->getHttpConnection(nullptr, 0, 0, {"", 80}, nullptr, nullptr)
                     ->getRequest(HTTP_METHOD_POST, "/")
                     ->sendRequest(HTTP_CONTENT_TYPE_TEXT_XML, "", "x", 1));
    EXPECT_FALSE(session->getHttpConnection(nullptr, 0, 0, {"no.such.host.invalid", 80}, nullptr, nullptr)
                     ->getRequest(HTTP_METHOD_POST, "/")
                     ->sendRequest(HTTP_CONTENT_TYPE_TEXT_XML, "", "x", 1));
}

TEST(HTTP_Client, BasicChallengesAreAnsweredOnce) {
    const struct {
        const char* challenge;
        const char* secondStatus;
        const char* answer;
        int code;
    } cases[] = {
        {"401 X\r\nWWW-Authenticate: Basic realm=\"r\"", "200 OK",
         "\r\nAuthorization: Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl\r\n", 200},
        {"407 X\r\nProxy-Authenticate: Basic realm=\"r\"", "200 OK",
         "\r\nProxy-Authorization: Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl\r\n", 200},
        {"401 X\r\nWWW-Authenticate: Basic realm=\"r\"", "401 X",
         "\r\nAuthorization: Basic TXVmYXNhOkNpcmNsZSBPZiBMaWZl\r\n", 401},
    };
    for (const auto& row : cases) {
        ScriptedPeer peer({std::string("HTTP/1.1 ") + row.challenge + "\r\n\r\nwho?",
                           std::string("HTTP/1.1 ") + row.secondStatus +
                               "\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 2\r\n\r\nok"});
        Call call(peer.port());
        ASSERT_TRUE(call.send()) << row.challenge;
        EXPECT_EQ(call.file->getReturnCode(), row.code);
        EXPECT_EQ(call.body(), "ok");
        ASSERT_EQ(peer.requests().size(), 2U);
        EXPECT_THAT(peer.requests()[0], Not(HasSubstr("uthorization")));
        EXPECT_THAT(peer.requests()[1], HasSubstr(row.answer));
        EXPECT_THAT(peer.requests()[1], HasSubstr("\r\n\r\n%3Ca+b%3D"));
    }
}

TEST(HTTP_Client, ADigestChallengeIsPreferredAndAnsweredByTheStandard) {
    const struct {
        const char* parameters;
        const char* qop;
        bool session;
    } cases[] = {{", qop=\"auth-int, auth\"", "auth", false},
                 {"", "", false},
                 {", qop=auth, algorithm=MD5-sess", "auth", true}};
    for (const char* kind : {"WWW", "Proxy"}) {
        for (const auto& row : cases) {
            std::string refusal = kind[0] == 'W' ? "HTTP/1.1 401 X\r\n" : "HTTP/1.1 407 X\r\n";
            refusal.append(kind).append("-Authenticate: Basic realm=\"b\"\r\n");
            refusal.append(kind).append("-Authenticate: Digest realm=\"r, s\", nonce=\"n0\", opaque=\"op\"");
            refusal.append(row.parameters).append("\r\nContent-Length: 0\r\n\r\n");
            ScriptedPeer peer({refusal, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
            Call call(peer.port());
            ASSERT_TRUE(call.send());
            ASSERT_EQ(peer.requests().size(), 2U);
            const std::string& request = peer.requests()[1];
            EXPECT_THAT(request,
                        HasSubstr(std::string(kind[0] == 'W' ? "\r\n" : "\r\nProxy-") +
                                  "Authorization: Digest username=\"Mufasa\", realm=\"r, s\", nonce=\"n0\", "
                                  "uri=\"/BrindlexServer\", "));
            HTTP_DigestInput input;
            input.username = "Mufasa";
            input.realm = "r, s";
            input.password = "Circle Of Life";
            input.method = "POST";
            input.uri = "/BrindlexServer";
            input.nonce = "n0";
            input.qop = row.qop;
            input.sessionKey = row.session;
            if (!input.qop.empty()) {
                EXPECT_EQ(parameterOf(request, "qop"), "auth");
                input.nonceCount = parameterOf(request, "nc");
                EXPECT_EQ(input.nonceCount, "00000001");
                input.cnonce = parameterOf(request, "cnonce");
                EXPECT_EQ(input.cnonce.size(), 8U);
            }
            EXPECT_EQ(parameterOf(request, "response"), HTTP_DigestResponse(input)) << request;
            EXPECT_EQ(parameterOf(request, "opaque"), "op");
        }
    }
}

TEST(HTTP_Client, CredentialsStayOutOfTheLog) {
    const std::string path = testing::TempDir() + "net_client_log_" + std::to_string(::getpid());
    ScriptedPeer peer(
        {"HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"});
    Call call(peer.port());
    ASSERT_TRUE(gDebugPrintf.logfile_open(path.c_str()));
    EXPECT_TRUE(call.send());
    ASSERT_TRUE(gDebugPrintf.logfile_close());
    std::ifstream file(path);
    const std::string log{std::istreambuf_iterator<char>(file), {}};
    std::filesystem::remove(path);
    EXPECT_THAT(log, HasSubstr("\nauthorization request to send:\nPOST /BrindlexServer HTTP/1.0\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("TXVmYXNh")));
    EXPECT_THAT(peer.requests()[1], HasSubstr("TXVmYXNh"));
}

TEST(HTTP_Client, TheFirstFreeReturnPortIsUsed) {
    Socket_SocketImpl busy;
    ASSERT_TRUE(busy.create(Socket_Socket::TRANSPORT_TCP, false) && busy.bind("127.0.0.1", 0));
    const int port = busy.getLocalPort();
    RawListener listener;
    int remotePort = 0;
    std::thread peer([&] {
        const RawClient connection(listener.accept(remotePort));
        connection.send("HTTP/1.1 200 OK\r\n\r\n");
    });
    EXPECT_FALSE(Call(listener.port(), port, port, "127.0.0.1").send()) << "the only port is taken";
    EXPECT_TRUE(Call(listener.port(), port, port + 20, "127.0.0.1").send());
    peer.join();
    EXPECT_GT(remotePort, port);
    EXPECT_LE(remotePort, port + 20);
    EXPECT_FALSE(Call(listener.port(), 0, 0, "192.0.2.1").send()) << "an address of another host";
}

TEST(HTTP_Client, ParallelCallsShareAReturnPortRange) {
    constexpr int calls = 200;
    constexpr int ports = 256;
    TestServer server(echo);
    const int lowest = findFreePorts(ports);
    ASSERT_NE(lowest, 0);
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> threads;
    threads.reserve(calls);
    for (int i = 0; i < calls; ++i)
        threads.emplace_back([&] {
            Call call(server.port(), lowest, lowest + ports - 1);
            call.file->registerSSLFactory(&gSSLFactory);
            if (call.send() && call.file->getReturnCode() == HTTP_RETURN_OK)
                ++succeeded;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded, calls);
}

TEST(HTTP_Client, CallsOverTLS) {
    TestServer server(echo);
    Call call(server.port());
    call.file->registerSSLFactory(&gSSLFactory);
    ASSERT_TRUE(call.file->setEncryptionProtocol(Socket_Socket::ENCRYPTION_SSL));
    ASSERT_TRUE(call.file->setEncryptionProtocolVerifyPeer(true))
        << "nothing is verified before there is a peer";
    ASSERT_TRUE(call.send(std::string(50000, 'x')));
    EXPECT_EQ(call.body(), "2 /BrindlexServer " + std::string(50000, 'x'));
    ScriptedPeer plain({"no TLS here"});
    Call refused(plain.port());
    refused.file->registerSSLFactory(&gSSLFactory);
    refused.file->setEncryptionProtocol(Socket_Socket::ENCRYPTION_SSL);
    EXPECT_FALSE(refused.send());
}
