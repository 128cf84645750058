#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

/// The key service of a protected test stream, as the built-in key-server provider speaks to
/// it: the application certificate, a token for the host's authorization, and the licence: a
/// form field "spc" holding a ClearKey licence request (base64) answered with {"ckc": the
/// base64 of a ClearKey key set}. The licence checks the token, the request's shape and that
/// the request was made from this certificate. Plain logic: a server wires it to its routes.
class ClearKeyService {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    ClearKeyService(std::vector<std::uint8_t> key, std::string authorization, std::string token,
                    std::string certificate = "zel-test-application-certificate");

    Reply certificate() const;
    /// `authorization`: the request's "authorization" header.
    Reply token(const std::optional<std::string>& authorization) const;
    /// `token`: the licence request's query item "token"; `body`: its form body.
    Reply licence(const std::string& token, const std::string& body) const;

    // Set by a test while its server's threads answer with the service.
    /// Answer licences with another key than the stream's.
    std::atomic<bool> wrongKey{false};
    /// Answer licences with the key set itself, not wrapped in "ckc".
    std::atomic<bool> bareKeySet{false};
    /// Answer licences with this status and an error body instead (0: answer them).
    std::atomic<int> licenceError{0};

private:
    std::vector<std::uint8_t> key_;
    std::string authorization_;
    std::string token_;
    std::string certificate_;
};

} // namespace zel::test
