/*
 * Reads minisign public keys and signatures, either as raw text or wrapped in Base64, and verifies
 * a file against them with libsodium's Ed25519. Both readers unwrap the text, split it into lines
 * and check the line count and prefixes. They then decode the Base64 lines into fixed-size fields
 * at fixed offsets. MinisignVerifier::create rejects a key-id mismatch. Then update feeds chunks
 * into a BLAKE2b state (prehashed form only), and finish checks the file signature followed by the
 * global signature over signature plus trusted comment.
 */
#include "lib/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vesparo::update {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment:";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// Strips spaces, tabs and line breaks from both ends; text made only of them yields an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Base64 gives at most three bytes per four characters, and the three extra bytes leave room for
  // input whose length is not a multiple of four.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Line breaks inside the text are skipped, and decoding must consume all of it. An end short of
  // the text's end means stray characters, which fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The text itself when it starts like minisign's files, else the text its Base64 holds.
std::optional<std::string> unwrap(std::string_view text) {
  text = trim(text);
  if (text.starts_with(UNTRUSTED_PREFIX)) return std::string(text);
  auto decoded = decode_base64(text);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    // Strips a carriage return, so files with CRLF line ends split the same way as LF ones.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& to, const std::uint8_t* from) {
  std::copy(from, from + N, to.begin());
}

}  // namespace

Result<MinisignPublicKey> read_minisign_public_key(std::string_view text) {
  constexpr auto not_a_key = "the update public key is not a minisign public key";
  // sodium_init is negative only on failure and non-negative when called again, so each entry
  // point calls it.
  if (sodium_init() < 0) return fail("libsodium could not be initialised");
  auto unwrapped = unwrap(text);
  if (!unwrapped) return fail(not_a_key);
  auto lines = lines_of(*unwrapped);
  if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) return fail(not_a_key);
  auto bytes = decode_base64(lines[1]);
  // The key line must hold 42 bytes: two algorithm bytes, the eight-byte key id at offset 2 and
  // the 32-byte key at offset 10.
  if (!bytes || bytes->size() != 42) return fail(not_a_key);
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail("the update public key uses an algorithm other than Ed25519");
  }
  MinisignPublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view text) {
  constexpr auto not_a_signature = "the update signature is not a minisign signature";
  if (sodium_init() < 0) return fail("libsodium could not be initialised");
  auto unwrapped = unwrap(text);
  if (!unwrapped) return fail(not_a_signature);
  auto lines = lines_of(*unwrapped);
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX)) {
    return fail(not_a_signature);
  }
  auto bytes = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The signature line holds 74 bytes (two algorithm bytes, the key id and the 64-byte signature),
  // and the last line is the 64-byte global signature.
  if (!bytes || bytes->size() != 74 || !global || global->size() != 64) {
    return fail(not_a_signature);
  }
  MinisignSignature signature;
  const std::string_view algorithm(reinterpret_cast<const char*>(bytes->data()), 2);
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm == "Ed") {
    signature.prehashed = false;
  } else {
    return fail("the update signature uses an algorithm other than Ed25519");
  }
  copy_into(signature.key_id, bytes->data() + 2);
  copy_into(signature.signature, bytes->data() + 10);
  // The trusted comment is kept without its prefix, exactly as the global signature covers it in
  // finish.
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  copy_into(signature.global_signature, global->data());
  return signature;
}

std::string key_id_text(const KeyId& id) {
  // minisign reads the id as a little-endian number.
  std::string text;
  // Bytes go out last to first, so id bytes 01 02 … 08 print as "0807060504030201".
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) text += fmt::format("{:02X}", *byte);
  return text;
}

struct MinisignVerifier::HashState {
  crypto_generichash_state state;
};

MinisignVerifier::MinisignVerifier(const MinisignPublicKey& key, MinisignSignature signature)
    : key_(key), signature_(std::move(signature)) {
  if (signature_.prehashed) {
    hash_ = std::make_unique<HashState>();
    // An unkeyed BLAKE2b state of the maximal 64-byte length, fed by update and read in finish.
    crypto_generichash_init(&hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

// These are defaulted here, where HashState is complete, because unique_ptr needs the complete
// type to destroy it.
MinisignVerifier::MinisignVerifier(MinisignVerifier&&) noexcept = default;
MinisignVerifier& MinisignVerifier::operator=(MinisignVerifier&&) noexcept = default;
MinisignVerifier::~MinisignVerifier() = default;

Result<MinisignVerifier> MinisignVerifier::create(const MinisignPublicKey& key,
                                                  MinisignSignature signature) {
  if (sodium_init() < 0) return fail("libsodium could not be initialised");
  // Comparing ids first gives a clear error naming both keys, instead of a failed signature check
  // later.
  if (signature.key_id != key.key_id) {
    return fail("the update is signed with key {}, not with the configured key {}",
                key_id_text(signature.key_id), key_id_text(key.key_id));
  }
  return MinisignVerifier(key, std::move(signature));
}

void MinisignVerifier::update(std::span<const std::uint8_t> data) {
  // Without a hash state the data is not kept; finish then verifies whole_file instead.
  if (hash_) crypto_generichash_update(&hash_->state, data.data(), data.size());
}

Result<void> MinisignVerifier::finish(std::span<const std::uint8_t> whole_file) {
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = whole_file;
  // For prehashed signatures whole_file is ignored, and the 64-byte hash is the message the
  // signature must cover.
  if (hash_) {
    crypto_generichash_final(&hash_->state, hash.data(), hash.size());
    message = hash;
  }
  if (crypto_sign_verify_detached(signature_.signature.data(), message.data(), message.size(),
                                  key_.key.data()) != 0) {
    return fail("the update package does not match its signature");
  }
  // The trusted comment is signed together with the file's signature.
  std::vector<std::uint8_t> global(signature_.signature.begin(), signature_.signature.end());
  global.insert(global.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
  if (crypto_sign_verify_detached(signature_.global_signature.data(), global.data(), global.size(),
                                  key_.key.data()) != 0) {
    return fail("the trusted comment of the update signature does not match its signature");
  }
  return {};
}

}  // namespace vesparo::update
