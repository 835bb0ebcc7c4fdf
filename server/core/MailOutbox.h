// Where outgoing e-mail goes. The services never write a message body to the log, since
// recovery messages carry a reset token.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "protocol/ServiceError.h"

namespace ludo::core {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
};

class MailOutbox {
public:
    virtual ~MailOutbox() = default;
    virtual Status send(const MailMessage& message) = 0;
};

// One file per message in a directory (created on demand), for a local relay to pick up.
class DirectoryMailOutbox final : public MailOutbox {
public:
    explicit DirectoryMailOutbox(std::string directory);
    Status send(const MailMessage& message) override;

private:
    std::mutex mutex_;
    std::string directory_;
    unsigned long sequence_ = 0;
};

// Hands each message to an SMTP relay (libcurl's SMTP client), one connection per message.
// `relay` is the relay's address ("smtp://host:port"; "smtps://" for TLS from the start);
// `from` the envelope and header sender. Refuses with NotConfigured while no relay is named.
class SmtpRelayOutbox final : public MailOutbox {
public:
    explicit SmtpRelayOutbox(std::string relay = {}, std::string from = {}, long timeoutSeconds = 20)
        : relay_(std::move(relay)), from_(std::move(from)), timeoutSeconds_(timeoutSeconds) {}
    Status send(const MailMessage& message) override;

private:
    std::string relay_;
    std::string from_;
    long timeoutSeconds_;
};

// Keeps messages in memory; tests and in-process setups read them back.
class MemoryMailOutbox final : public MailOutbox {
public:
    Status send(const MailMessage& message) override;
    std::vector<MailMessage> messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<MailMessage> messages_;
};

}  // namespace ludo::core
