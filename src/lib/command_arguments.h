#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "lib/dispatch.h"

namespace quorvella::host {

// Takes one call's arguments by key and type. Every failure is the whole argument error
// "invalid args `{key}` for command `{command}`: {reason}".
class CommandArguments {
 public:
  CommandArguments(std::string_view command, const Payload& payload);

  core::Outcome<std::string> text(std::string_view key) const;
  core::Outcome<std::vector<std::string>> texts(std::string_view key) const;
  core::Outcome<double> float_number(std::string_view key) const;
  core::Outcome<std::uint32_t> count(std::string_view key) const;
  core::Outcome<std::optional<std::string>> optional_text(std::string_view key) const;

 private:
  // The member's value, or the failure for a missing key or a bytes payload.
  core::Outcome<const core::json::Value*> lookup(std::string_view key, bool optional) const;
  core::Failure invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const Payload& payload_;
};

}  // namespace quorvella::host
