#pragma once
// minisign public keys and signatures, verified with Ed25519 the way minisign
// itself verifies them: the key id first, then the signature over the file (or
// over its BLAKE2b-512 hash), then the signature over the trusted comment.

#include "base/result.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::update {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  // "ED" signs the BLAKE2b-512 hash of the file; the legacy "Ed" the file itself.
  bool prehashed = true;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// minisign's public-key text (comment line and key line), or the Base64 of that
// text as the configuration holds it.
Result<MinisignPublicKey> read_minisign_public_key(std::string_view text);

// A minisign signature file's text, or the Base64 of it as release descriptions carry it.
Result<MinisignSignature> read_minisign_signature(std::string_view text);

// The key id as minisign prints it: 16 upper-case hex digits.
std::string key_id_text(const KeyId& id);

// Checks a file as it arrives, chunk by chunk. A legacy signature covers the file itself
// rather than its hash, so that form is checked at the end against the whole file, handed
// over from where it lies (a mapping of the file on disk) instead of a copy kept here.
class MinisignVerifier {
 public:
  // Fails at once when the signature was not made with this key.
  static Result<MinisignVerifier> create(const MinisignPublicKey& key, MinisignSignature signature);

  MinisignVerifier(MinisignVerifier&&) noexcept;
  MinisignVerifier& operator=(MinisignVerifier&&) noexcept;
  ~MinisignVerifier();

  void update(std::span<const std::uint8_t> data);
  // Whether finish reads `whole_file`.
  bool needs_whole_file() const { return !signature_.prehashed; }
  // Whether everything passed to update is what the key's owner signed; `whole_file` is
  // those same bytes in one piece, read only when needs_whole_file(). Call once.
  Result<void> finish(std::span<const std::uint8_t> whole_file = {});

 private:
  struct HashState;
  MinisignVerifier(const MinisignPublicKey& key, MinisignSignature signature);

  MinisignPublicKey key_;
  MinisignSignature signature_;
  std::unique_ptr<HashState> hash_;  // prehashed signatures
};

}  // namespace vesparo::update
