// Mail outboxes: a directory of message files, an SMTP relay, and a memory list.
#include "server/core/MailOutbox.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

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

namespace {

struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistCleanup {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl reads the message through this, a piece at a time.
struct Upload {
    std::string text;
    std::size_t sent = 0;
};

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t n = std::min(room, up->text.size() - up->sent);
    std::memcpy(buffer, up->text.data() + up->sent, n);
    up->sent += n;
    return n;
}

// Lines of the body end in CRLF, and a line that starts with a dot is doubled by libcurl itself.
std::string crlf(const std::string& body) {
    std::string out;
    for (char c : body) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

Status SmtpRelayOutbox::send(const MailMessage& message) {
    if (relay_.empty()) return serviceError(ErrorCode::NotConfigured, "Mail relay is not configured");
    if (!headerSafe(message.to) || !headerSafe(message.subject) || !headerSafe(from_)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid mail header");
    }
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) return serviceError(ErrorCode::Internal, "Mail relay unavailable");
    Upload upload;
    upload.text = "From: " + from_ + "\r\nTo: " + message.to + "\r\nSubject: " + message.subject +
                  "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + crlf(message.body) + "\r\n";
    std::unique_ptr<curl_slist, SlistCleanup> recipients(curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, relay_.c_str());
    // Only mail protocols: a relay setting can never make the server fetch something else.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from_ + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds_);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(timeoutSeconds_, 10L));
    // STARTTLS when the relay offers it; a plain relay on loopback still works.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    const CURLcode rc = curl_easy_perform(c);
    // The cause only: the body carries a reset code.
    if (rc != CURLE_OK) return serviceError(ErrorCode::Internal, std::string("Mail relay unavailable: ") + curl_easy_strerror(rc));
    return ok();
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
