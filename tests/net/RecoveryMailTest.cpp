// Password recovery over the network: ludo-server hands the mail to an SMTP relay named in its
// settings (here a small listener of the test's own on loopback), and the code in that mail,
// redeemed with a new password, works once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "NetDevice.h"
#include "tests/support/ServerProcess.h"
#include "server/core/MailOutbox.h"

namespace ludo::nettest {
namespace {

// Accepts SMTP sessions on a loopback port and keeps what each one delivered after DATA.
class SmtpListener {
public:
    // Port 0 lets the kernel pick a free port, so tests running side by side do not collide. The
    // thread starts last, when the socket is listening and every member is built, because serve()
    // uses them at once.
    SmtpListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 4);
        // bind was given port 0, so only the socket itself knows the number; getsockname writes it
        // into addr, and url() needs it.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SmtpListener() {
        // The flag is set before shutdown wakes the blocked accept, whose failure ends serve().
        // The join waits for a session still in progress, which ends when its client quits or
        // closes the connection.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, because the serving thread may append while the test
    // looks at the result.
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> envelopes() {
        std::lock_guard lock(mutex_);
        return envelopes_;
    }

private:
    // Sessions run one after another on this thread, so the lines of two clients never mix in
    // envelopes_; a second client waits in the listen backlog.
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            session(c);
            ::close(c);
        }
    }
    static void say(int c, const std::string& line) { (void)!::write(c, line.data(), line.size()); }
    // Speaks first, as an SMTP client waits for the 220 greeting, then answers line by line until
    // QUIT or until the connection ends. A message cut off before its final dot is not stored.
    void session(int c) {
        say(c, "220 test relay\r\n");
        std::string buffer, data;
        bool inData = false;
        char chunk[4096];
        for (;;) {
            ssize_t n = ::read(c, chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            // One read may bring several lines or only part of one. Each complete line is taken
            // off the front and the rest waits for more bytes: "DATA\r\nTo" gives the line "DATA"
            // and leaves "To" in the buffer.
            for (std::size_t eol; (eol = buffer.find("\r\n")) != std::string::npos;) {
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 2);
                if (inData) {
                    // A lone dot ends the message. It is stored before the 250 goes out, so a
                    // client that has seen the reply can count on messages() holding it.
                    if (line == ".") {
                        inData = false;
                        std::lock_guard lock(mutex_);
                        messages_.push_back(data);
                        say(c, "250 queued\r\n");
                    } else {
                        data += line + "\r\n";
                    }
                    continue;
                }
                // A line shorter than four characters, even an empty one, just gives a shorter
                // verb and gets the plain 250 at the end of the chain.
                const std::string verb = line.substr(0, 4);
                if (verb == "EHLO" || verb == "HELO") say(c, "250 test relay\r\n");
                else if (verb == "MAIL" || verb == "RCPT") {
                    // The whole command line is kept, in order of arrival, so a test can compare
                    // sender and recipients exactly.
                    std::lock_guard lock(mutex_);
                    envelopes_.push_back(line);
                    say(c, "250 ok\r\n");
                } else if (verb == "DATA") {
                    inData = true;
                    data.clear();
                    say(c, "354 go on\r\n");
                } else if (verb == "QUIT") {
                    say(c, "221 bye\r\n");
                    return;
                } else say(c, "250 ok\r\n");
            }
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::string> envelopes_;
};

TEST(SmtpRelayOutbox, DeliversTheMessageToTheRelayAndRefusesInjectedHeaders) {
    SmtpListener relay;
    core::SmtpRelayOutbox outbox(relay.url(), "game@example.org", 10);
    ASSERT_TRUE(outbox.send({"ann@example.org", "Password reset", "line one\nline two"}).ok());
    auto mails = relay.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: ann@example.org\r\n"), std::string::npos) << mails[0];
    EXPECT_NE(mails[0].find("Subject: Password reset\r\n"), std::string::npos);
    // The body was handed over with a bare newline. The listener splits on CRLF alone, so this
    // match shows that the outbox converted the line ending before sending.
    EXPECT_NE(mails[0].find("line one\r\nline two"), std::string::npos);
    // Comparing the complete list also rules out an extra recipient or a second transaction.
    EXPECT_EQ(relay.envelopes(), (std::vector<std::string>{"MAIL FROM:<game@example.org>", "RCPT TO:<ann@example.org>"}));
    // The line break in the address would start a Bcc header of its own. The send has to fail, and
    // the count still being 1 shows that no second message was delivered.
    EXPECT_FALSE(outbox.send({"ann@example.org\r\nBcc: all@example.org", "x", "y"}).ok());
    EXPECT_EQ(relay.messages().size(), 1u);
    // A relay that is not there is a failure, not a silent success.
    core::SmtpRelayOutbox nowhere("smtp://127.0.0.1:1", "game@example.org", 5);
    EXPECT_FALSE(nowhere.send({"ann@example.org", "s", "b"}).ok());
}

TEST(RecoveryMail, TheCodeMailedThroughTheRelaySetsANewPasswordOnce) {
    // Declared before the server, which needs its URL on the command line, and therefore destroyed
    // after it.
    SmtpListener relay;
    ServerProcess server({"--smtp-relay", relay.url(), "--mail-from", "game@example.org"});
    ASSERT_TRUE(server.start()) << ServerProcess::binary();
    NetDevice d(server.address());
    auto wait = [&](const std::function<bool()>& cond) { return pumpUntil({&d}, cond); };

    bool registered = false;
    d.backend().registerUser("ann@example.org", "first-secret-1", "", [&](const LoginResult&) { registered = true; },
                             [](const ServiceError& e) { ADD_FAILURE() << e.message; });
    ASSERT_TRUE(wait([&] { return registered; }));

    bool sent = false;
    d.backend().sendAccountRecoveryEmail("ann@example.org", [&] { sent = true; },
                                         [](const ServiceError& e) { ADD_FAILURE() << e.message; });
    ASSERT_TRUE(wait([&] { return sent; }));
    // There is no further wait here: the success callback is expected only after the relay has
    // taken the mail.
    ASSERT_EQ(relay.messages().size(), 1u);
    std::smatch m;
    // The match object keeps iterators into the searched string, so the mail needs a named copy
    // that outlives it.
    const std::string mail = relay.messages()[0];
    // The code is recognised as a line of its own with at least 16 lowercase hex digits, which the
    // mail's ordinary text does not match.
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("\r\n([0-9a-f]{16,})\r\n"))) << mail;
    const std::string code = m[1];
    // Nothing waits in the outbox folder when a relay is named.
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() / "outbox"));

    // The order of the tries matters: the wrong code, the right one with a 0 added, goes first, so
    // the success after it also shows that a failed try does not use the code up.
    struct Try {
        std::string code, password;
        bool ok;
    };
    // A wrong code does nothing; the right one works once.
    for (const Try& t : {Try{code + "0", "second-secret-2", false}, Try{code, "second-secret-2", true},
                         Try{code, "third-secret-3", false}}) {
        // 0 means no answer yet, 1 success and -1 an error, so the wait ends either way and a
        // refusal does not have to run into the time limit.
        int answer = 0;
        d.backend().resetPassword(t.code, t.password, [&] { answer = 1; }, [&](const ServiceError&) { answer = -1; });
        ASSERT_TRUE(wait([&] { return answer != 0; }));
        EXPECT_EQ(answer == 1, t.ok) << t.code << " " << t.password;
    }
    struct Login {
        const char* password;
        bool ok;
    };
    // Logging in shows which password really holds: the first was replaced, the second is valid,
    // and the third, sent with the spent code, was never set.
    for (const Login l : {Login{"first-secret-1", false}, Login{"second-secret-2", true}, Login{"third-secret-3", false}}) {
        int answer = 0;
        d.backend().loginWithEmail("ann@example.org", l.password, [&](const LoginResult&) { answer = 1; },
                                   [&](const ServiceError&) { answer = -1; });
        ASSERT_TRUE(wait([&] { return answer != 0; }));
        EXPECT_EQ(answer == 1, l.ok) << l.password;
    }
}

}  // namespace
}  // namespace ludo::nettest
