// Hashes and secrets, through OpenSSL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view bytes);
// `count` random bytes as 2 * count lower-case hex digits; empty if the system has none to give.
std::string RandomHex(int32_t count);
// The first four bytes, big-endian, of HMAC-SHA256(secret, message).
uint32_t HmacWord(std::string_view secret, std::string_view message);
// Equal strings, in a time that does not tell where they differ.
bool SameSecret(std::string_view a, std::string_view b);
