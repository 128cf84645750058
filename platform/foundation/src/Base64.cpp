/*
 * Converts bytes to base64 text and back, in the standard or the URL alphabet, keeping no state
 * between calls. Both encoders share one routine that turns three bytes into four digits. Decoding
 * is strict: it returns none for a foreign character, a wrong length or stray trailing bits, while
 * an empty text gives an empty vector, not none.
 */
#include "zel/platform/Base64.hpp"

namespace zel::platform {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value 0 to 63 of a digit, or -1 for anything else, including '=' and white space.
int digitValue(char c, Base64Alphabet alphabet) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    const bool url = alphabet == Base64Alphabet::url;
    if (c == (url ? '-' : '+'))
        return 62;
    if (c == (url ? '_' : '/'))
        return 63;
    return -1;
}

std::string encode(const unsigned char* data, std::size_t size, Base64Alphabet alphabet) {
    const char* digits = alphabet == Base64Alphabet::url ? kUrl : kStandard;
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    // Three bytes make 24 bits, cut from the top into four digits: 77, 97, 110 gives 19, 22, 5,
    // 46, or "TWFu". Testing i + 2 < size avoids size - 2, which would wrap for short input.
    for (; i + 2 < size; i += 3) {
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        text += digits[(n >> 18) & 63];
        text += digits[(n >> 12) & 63];
        text += digits[(n >> 6) & 63];
        text += digits[n & 63];
    }
    // One byte left over gives two digits and two bytes give three, with zero bits filling the
    // last digit.
    if (const std::size_t rest = size - i; rest > 0) {
        const std::uint32_t n = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
        text += digits[(n >> 18) & 63];
        text += digits[(n >> 12) & 63];
        if (rest == 2)
            text += digits[(n >> 6) & 63];
        if (alphabet == Base64Alphabet::standard)
            text.append(rest == 2 ? 1 : 2, '=');
    }
    return text;
}

} // namespace

std::string base64Encode(const std::vector<std::uint8_t>& bytes, Base64Alphabet alphabet) {
    return encode(bytes.data(), bytes.size(), alphabet);
}

std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet) {
    // Read as plain char, a byte of 0x80 or more could be negative and spoil the upper bits of its
    // group.
    return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), alphabet);
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text,
                                                      Base64Alphabet alphabet) {
    std::size_t padding = 0;
    // A third '=' stays in the body, where digitValue refuses it.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    if (alphabet == Base64Alphabet::standard && text.size() % 4 != 0)
        return std::nullopt;
    // URL text may drop its padding, but padding that is present must complete a group of four.
    if (alphabet == Base64Alphabet::url && padding > 0 && text.size() % 4 != 0)
        return std::nullopt;
    // One digit alone cannot carry a byte.
    if (body.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(body.size() * 3 / 4);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : body) {
        const int value = digitValue(c, alphabet);
        if (value < 0)
            return std::nullopt;
        // Old bits may fall off the top, since at most 12 are still needed. For "TQ" the value is
        // 19 * 64 + 16 = 1232, and 1232 >> 4 is the byte 77, with four zero bits left over.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
        }
    }
    // The bits left over must be zero, so that each text stands for one byte sequence.
    if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace zel::platform
