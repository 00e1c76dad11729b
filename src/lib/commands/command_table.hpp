#pragma once
// The commands the page can invoke, matched by their exact names.

#include "lib/commands/command_row.hpp"
#include "lib/commands/dispatch.hpp"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

class CommandTable {
 public:
  // A name given twice is a programming error and throws std::logic_error.
  explicit CommandTable(std::vector<CommandRow> rows);

  // Byte-for-byte match: no case folding, trimming or prefixes.
  const CommandRow* find(std::string_view name) const;
  const std::vector<CommandRow>& rows() const { return rows_; }

  // Held while a short command runs, so short commands run one at a time.
  std::mutex& short_command_lock() const { return short_command_lock_; }

 private:
  std::vector<CommandRow> rows_;
  std::map<std::string, std::size_t, std::less<>> index_;
  mutable std::mutex short_command_lock_;
};

// Every command of the product, built once.
const CommandTable& command_table();

// dispatch_command against a given table (the product's, or a test's).
bool dispatch_from(const CommandTable& table, Invocation invocation, const CommandContext& context);

// The rows of each group, one file per group (command_table.cpp collects them).
std::vector<CommandRow> link_command_rows();
std::vector<CommandRow> device_command_rows();
std::vector<CommandRow> library_command_rows();
std::vector<CommandRow> drive_command_rows();
std::vector<CommandRow> drive_finder_command_rows();

}  // namespace vesparo
