// The key the program is built with must be one the updater can use.
#include "lib/update/minisign.hpp"
#include "shell/app_config.hpp"

#include <QByteArray>

#include <gtest/gtest.h>

namespace vesparo::shell {
namespace {

TEST(ConfiguredUpdateKeyTest, IsAMinisignKeyWhoseCommentNamesItsId) {
  const auto setting = generated_app_config().updater.pubkey;
  auto key = update::read_minisign_public_key(setting);
  ASSERT_TRUE(key) << key.error();
  const auto text = QByteArray::fromBase64(QByteArray::fromStdString(setting)).toStdString();
  const auto comment = text.substr(0, text.find('\n'));
  EXPECT_EQ(fmt::format("{:0>16}", comment.substr(comment.rfind(' ') + 1)),
            update::key_id_text(key->key_id))
      << comment;
}

}  // namespace
}  // namespace vesparo::shell
