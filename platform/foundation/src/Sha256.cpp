/*
 * Computes SHA-256 digests with GLib's checksum functions, for text and byte vectors alike. The
 * length is passed explicitly, so zero bytes are hashed like others.
 */
#include "zel/platform/Sha256.hpp"

#include <glib.h>

namespace zel::platform {

namespace {

std::vector<std::uint8_t> digestOf(const std::uint8_t* data, std::size_t size) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, data, static_cast<gssize>(size));
    std::vector<std::uint8_t> digest(32);
    // In and out: the buffer's capacity going in, the number of bytes written coming back.
    gsize length = digest.size();
    g_checksum_get_digest(checksum, digest.data(), &length);
    g_checksum_free(checksum);
    digest.resize(length);
    return digest;
}

} // namespace

std::vector<std::uint8_t> sha256(std::string_view bytes) {
    return digestOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> sha256(const std::vector<std::uint8_t>& bytes) {
    return digestOf(bytes.data(), bytes.size());
}

} // namespace zel::platform
