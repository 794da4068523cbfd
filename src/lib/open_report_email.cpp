/*
 * Builds the mailto link for a problem report and hands it to the context's URI opener. Line
 * breaks become CR LF before percent-encoding, so the body's breaks reach the link as %0D%0A.
 */
#include "lib/open_report_email.h"

namespace quorvella::host {

std::string crlf_line_breaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\n') result.push_back('\r');
    result.push_back(c);
  }
  return result;
}

std::string percent_encode(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter_or_digit =
        (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
    if (letter_or_digit) {
      result.push_back(c);
    } else {
      result.push_back('%');
      // High nibble first: a space (0x20) becomes "%20" and byte 0xC3 becomes "%C3".
      result.push_back(hex_digits[byte >> 4]);
      result.push_back(hex_digits[byte & 0x0F]);
    }
  }
  return result;
}

std::string report_email_link(std::string_view subject, std::string_view body) {
  std::string link = "mailto:";
  link.append(support_mailbox);
  link.append("?subject=").append(percent_encode(subject));
  link.append("&body=").append(percent_encode(crlf_line_breaks(body)));
  return link;
}

core::CommandResult open_report_email(const UriOpener& open_uri, const std::string& subject,
                                      const std::string& body) {
  // The opener returns error text on failure; an empty optional means the mail program was
  // launched, and the command then answers null.
  if (auto error = open_uri(report_email_link(subject, body))) {
    return core::Failure{"Couldn't open your email app: " + *error + "."};
  }
  return core::null_reply();
}

}  // namespace quorvella::host
