// Keys and signatures made by the minisign program itself, so the reader and the
// verifier are checked against the real formats.
#include "lib/update/minisign.hpp"

#include "support/child_process.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vesparo::update {
namespace {

namespace fs = std::filesystem;

// Runs a program as a child with its output discarded and returns only its exit status; the
// fixture judges minisign only by whether it exited with 0.
int run(std::vector<std::string> args) {
  return testing::run_child(std::move(args), {.output = testing::Stream::discarded()}).status;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string base64(std::string_view text) {
  // sodium_base64_encoded_len counts room for the terminating NUL. For 5 input bytes it gives 9: 8
  // Base64 characters plus the NUL, which pop_back then removes.
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

class MinisignTest : public ::testing::Test {
 protected:
  // Builds the fixtures once for the whole suite in a randomly named folder under the temporary
  // directory. It makes key pairs a and b with no password (-W) and a 300000-byte package of
  // seeded pseudo-random bytes. It then signs: a.sig and a-legacy.sig (the -l form) with key a,
  // and b.sig with key b.
  static void SetUpTestSuite() {
    dir = new fs::path(fs::temp_directory_path() /
                       fmt::format("vesparo-minisign-{}", std::random_device()()));
    fs::create_directories(*dir);
    for (const char* name : {"a", "b"}) {
      // ASSERT_EQ in a void function returns from SetUpTestSuite on failure, so a minisign that
      // cannot make keys leaves the later files unmade.
      ASSERT_EQ(run({"minisign", "-G", "-W", "-p", (*dir / name).string() + ".pub", "-s",
                     (*dir / name).string() + ".key"}),
                0);
    }
    std::string content(300'000, '\0');
    // A fixed seed gives the same package bytes on every run, so a failure reproduces.
    std::mt19937 random(7);
    for (char& c : content) c = static_cast<char>(random());
    write_text(*dir / "package.deb", content);
    // An ASSERT_EQ inside the lambda leaves only the lambda; the remaining sign calls still run.
    auto sign = [](const char* key, const char* sig, std::vector<std::string> extra = {}) {
      std::vector<std::string> args = {"minisign", "-S",
                                       "-s",       (*dir / key).string(),
                                       "-x",       (*dir / sig).string(),
                                       "-m",       (*dir / "package.deb").string()};
      args.insert(args.end(), extra.begin(), extra.end());
      ASSERT_EQ(run(args), 0);
    };
    sign("a.key", "a.sig");
    sign("a.key", "a-legacy.sig", {"-l"});
    sign("b.key", "b.sig");
  }
  static void TearDownTestSuite() {
    // remove_all deletes the folder with every key, signature and package in it.
    fs::remove_all(*dir);
    delete dir;
  }

  // On a parse failure it records a non-fatal failure and returns a default key, so the test goes
  // on and fails again at its own checks.
  static MinisignPublicKey key(const char* name) {
    auto read = read_minisign_public_key(read_text(*dir / name));
    EXPECT_TRUE(read) << read.error();
    return read ? *read : MinisignPublicKey{};
  }
  // Takes text rather than a path so tests can pass Base64-encoded or altered signatures.
  static MinisignSignature signature(std::string_view text) {
    auto read = read_minisign_signature(text);
    EXPECT_TRUE(read) << read.error();
    return read ? *read : MinisignSignature{};
  }
  static std::string package() { return read_text(*dir / "package.deb"); }

  // Feeds the content in uneven chunks, as a download arrives, then hands over the
  // whole, as a mapping of the downloaded file would.
  static Result<void> verify(const MinisignPublicKey& k, MinisignSignature s,
                             std::string_view content) {
    auto verifier = MinisignVerifier::create(k, std::move(s));
    // A verifier refused at creation returns that failure before any content is fed.
    if (!verifier) return verifier.failure();
    // Chunk sizes grow as 1, 4, 13, 40, 121, … (three times the last plus one), so the content is
    // cut at uneven boundaries, and substr shortens the final slice. For empty content the loop
    // does not run and only finish sees it.
    for (std::size_t at = 0, chunk = 1; at < content.size(); at += chunk, chunk = chunk * 3 + 1) {
      auto slice = content.substr(at, chunk);
      verifier->update({reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()});
    }
    return verifier->finish(
        {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }

  // Set in SetUpTestSuite and deleted in TearDownTestSuite; static inline so every test of the
  // suite shares one folder.
  static inline fs::path* dir = nullptr;
};

TEST_F(MinisignTest, AcceptsWhatTheKeyOwnerSignedInBothSignatureForms) {
  auto a = key("a.pub");
  // minisign's default signature is the prehashed form and -l makes the legacy one; the reader
  // must tell them apart.
  EXPECT_TRUE(signature(read_text(*dir / "a.sig")).prehashed);
  EXPECT_FALSE(signature(read_text(*dir / "a-legacy.sig")).prehashed);
  for (const char* sig : {"a.sig", "a-legacy.sig"}) {
    const auto text = read_text(*dir / sig);
    // Release descriptions carry the signature file Base64-encoded.
    for (const auto& form : {text, base64(text)}) {
      auto verified = verify(a, signature(form), package());
      EXPECT_TRUE(verified) << sig << ": " << verified.error();
    }
  }
}

TEST_F(MinisignTest, ReadsTheKeyAsTheConfigurationHoldsItWithTheIdMinisignPrints) {
  const auto text = read_text(*dir / "a.pub");
  // The configuration holds the whole .pub file, comment line included, Base64-encoded; it must
  // give the same key bytes as the plain file.
  auto from_setting = read_minisign_public_key(base64(text));
  ASSERT_TRUE(from_setting) << from_setting.error();
  EXPECT_EQ(from_setting->key, key("a.pub").key);
  // minisign names the id in the key's comment line, without leading zeros.
  const auto first_line = text.substr(0, text.find('\n'));
  // The id is the last space-separated word of the comment line. Padding it with zeros on the left
  // to 16 characters must give key_id_text's form; a 15-character id gains one 0.
  const auto named = first_line.substr(first_line.rfind(' ') + 1);
  EXPECT_EQ(fmt::format("{:0>16}", named), key_id_text(from_setting->key_id)) << first_line;
}

TEST_F(MinisignTest, RefusesAChangedOrShortenedPackage) {
  auto changed = package();
  // Flipping the lowest bit of the middle byte keeps the length. The shortened copy drops the last
  // byte, and the empty string is a third case. All of them must give the same mismatch message
  // under both signature forms.
  changed[changed.size() / 2] ^= 0x01;
  const auto shortened = package().substr(0, package().size() - 1);
  for (const char* sig : {"a.sig", "a-legacy.sig"}) {
    for (const auto& content : {changed, shortened, std::string()}) {
      auto verified = verify(key("a.pub"), signature(read_text(*dir / sig)), content);
      ASSERT_FALSE(verified) << sig;
      EXPECT_EQ(verified.error(), "the update package does not match its signature");
    }
  }
}

TEST_F(MinisignTest, RefusesASignatureMadeWithAnotherKey) {
  auto a = key("a.pub");
  auto b = key("b.pub");
  auto verified = verify(a, signature(read_text(*dir / "b.sig")), package());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), fmt::format("the update is signed with key {}, not with the "
                                          "configured key {}",
                                          key_id_text(b.key_id), key_id_text(a.key_id)));
  // The same signature under a forged key id still fails on the key itself.
  auto forged = signature(read_text(*dir / "b.sig"));
  // With b's signature relabelled with a's id, the id comparison passes, so the failure must come
  // from checking the signature bytes against key a.
  forged.key_id = a.key_id;
  auto forged_result = verify(a, forged, package());
  ASSERT_FALSE(forged_result);
  EXPECT_EQ(forged_result.error(), "the update package does not match its signature");
}

TEST_F(MinisignTest, RefusesAnAlteredTrustedComment) {
  auto text = read_text(*dir / "a.sig");
  // The offset lands just after the "trusted comment: " prefix. Inserting "x" alters the comment
  // text while the signature lines stay as they are, so only the check over the trusted comment
  // can fail.
  const auto at = text.find("\ntrusted comment: ") + std::string_view("\ntrusted comment: ").size();
  text.insert(at, "x");
  auto verified = verify(key("a.pub"), signature(text), package());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(),
            "the trusted comment of the update signature does not match its signature");
}

TEST_F(MinisignTest, RefusesTextsThatAreNotMinisignKeysOrSignatures) {
  const auto key_text = read_text(*dir / "a.pub");
  // The key file without its first, comment line: the bare key alone.
  const auto key_line = key_text.substr(key_text.find('\n') + 1);
  const auto sig_text = read_text(*dir / "a.sig");
  // Cases that are not keys: empty text, non-Base64 text, Base64 of unrelated text, the bare key
  // line, a key file with its key line repeated, a signature file, and a key file cut 5 characters
  // short.
  for (const std::string& text :
       {std::string(), std::string("not base64 at all!"), base64("hello"), key_line,
        key_text + key_line, sig_text, key_text.substr(0, key_text.size() - 5)}) {
    auto read = read_minisign_public_key(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), "the update public key is not a minisign public key");
  }
  // Returns the first count lines of the signature, each with its newline. A minisign signature
  // has four lines (untrusted comment, signature, trusted comment, global signature), so 2 or 3
  // lines is incomplete.
  auto lines_of_sig = [&](std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) at = sig_text.find('\n', at) + 1;
    return sig_text.substr(0, at);
  };
  auto no_trusted_prefix = sig_text;
  // Replaces the 9 characters "\ntrusted " with the 9 of "\ncomment ". The third line then reads
  // "comment comment: …" and lacks the trusted-comment prefix.
  no_trusted_prefix.replace(no_trusted_prefix.find("\ntrusted comment: "), 9, "\ncomment ");
  for (const std::string& text : {std::string(), lines_of_sig(2), lines_of_sig(3), key_text,
                                  no_trusted_prefix, base64(lines_of_sig(2))}) {
    auto read = read_minisign_signature(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), "the update signature is not a minisign signature");
  }
}

}  // namespace
}  // namespace vesparo::update
