#pragma once

#include <string>
#include <string_view>

#include "core/command_result.h"
#include "lib/command_context.h"

namespace quorvella::host {

// The support mailbox that both the report link and the page's report dialog name.
inline constexpr std::string_view support_mailbox = QUORVELLA_SUPPORT_MAILBOX;

// Every line feed becomes CR LF, including one that already follows a CR.
std::string crlf_line_breaks(std::string_view text);

// Every byte but ASCII letters and digits as %XX (upper-case hex).
std::string percent_encode(std::string_view text);

// "mailto:{mailbox}?subject={}&body={}" with subject and body encoded.
std::string report_email_link(std::string_view subject, std::string_view body);

// Opens the prefilled message with the desktop's default mail program.
core::CommandResult open_report_email(const UriOpener& open_uri, const std::string& subject,
                                      const std::string& body);

}  // namespace quorvella::host
