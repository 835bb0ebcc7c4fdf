// Mail outboxes: a directory of message files, a relay placeholder, and a memory list.
#include "server/core/MailOutbox.h"

#include <filesystem>
#include <fstream>

#include "server/core/Crypto.h"

namespace ludo::core {
namespace {

// Header lines must not carry line breaks from user input (header injection).
bool headerSafe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

DirectoryMailOutbox::DirectoryMailOutbox(std::string directory) : directory_(std::move(directory)) {}

Status DirectoryMailOutbox::send(const MailMessage& message) {
    if (!headerSafe(message.to) || !headerSafe(message.subject)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid mail header");
    }
    std::lock_guard lock(mutex_);
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) return serviceError(ErrorCode::Internal, "Mail outbox unavailable");
    // Random part: two servers sharing the directory never pick the same name.
    auto name = std::to_string(++sequence_) + "-" + randomHex(8) + ".eml";
    auto path = std::filesystem::path(directory_) / name;
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << "To: " << message.to << "\r\nSubject: " << message.subject << "\r\n\r\n"
            << message.body;
        if (!out) return serviceError(ErrorCode::Internal, "Mail outbox unavailable");
    }
    // Renamed into place so a relay never picks up half a message.
    std::filesystem::rename(tmp, path, ec);
    if (ec) return serviceError(ErrorCode::Internal, "Mail outbox unavailable");
    return ok();
}

Status SmtpRelayOutbox::send(const MailMessage&) {
    return serviceError(ErrorCode::NotConfigured, "Mail relay is not configured");
}

Status MemoryMailOutbox::send(const MailMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    return ok();
}

std::vector<MailMessage> MemoryMailOutbox::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

}  // namespace ludo::core
