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

// An SMTP relay; refuses with NotConfigured until a relay host is set up.
class SmtpRelayOutbox final : public MailOutbox {
public:
    explicit SmtpRelayOutbox(std::string host = {}) : host_(std::move(host)) {}
    Status send(const MailMessage& message) override;

private:
    std::string host_;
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
