/*
 * Turns a latitude and longitude into a place label through a Nominatim reverse lookup over HTTP,
 * returned as a JSON string, or null when the reply names no place. Failures are checked in a
 * fixed order: the request itself, then the HTTP status, then reading the body, then parsing it.
 * place_label picks and joins the address parts.
 */
#include "location/reverse_geocode.h"

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "location/commands.h"
#include "location/decimal_number.h"
#include "location/place_label.h"
#include "net/api_client.h"
#include "net/http_status.h"

namespace quorvella::location {

std::string reverse_geocode_url(const std::string& base_url, double lat, double lon) {
  // addressdetails=1 asks for the address broken into its parts, which place_label reads.
  return base_url + "/reverse?format=json&lat=" + plain_decimal_text(lat) +
         "&lon=" + plain_decimal_text(lon) + "&zoom=10&addressdetails=1";
}

namespace {

// A place's address is a kilobyte or two.
constexpr net::BodyCaps geocode_reply_caps{.success = std::size_t{256} << 10};

}  // namespace

core::CommandResult reverse_geocode(const LocationServices& services, double lat, double lon) {
  net::HttpRequest request{.method = net::HttpMethod::get,
                           .url = reverse_geocode_url(services.nominatim_base_url, lat, lon),
                           .headers = {{"User-Agent", geocoding_user_agent}},
                           .body = {},
                           .body_caps = geocode_reply_caps};
  // The body is read only for a successful status, so an error status is reported without its
  // body. The 256 KiB cap bounds what is read.
  auto sent = net::api_client(services.http, services.geocode_limit)
                  .send(std::move(request), net::BodyReading::only_on_success);
  if (!sent.ok())
    return core::Failure{"Reverse geocoding request failed: " + net::error_chain_text(sent.error())};

  const net::HttpResponse& response = sent.response();
  if (!response.success())
    return core::Failure{"Nominatim returned HTTP " + net::status_text(response.status)};
  if (response.body_error)
    return core::Failure{"Couldn't read Nominatim response: " + response.body_error->text};

  const auto label = place_label(core::utf8_lossy(response.body));
  // The reader's message may quote the reply.
  if (!label) return core::Failure{core::readable_start(label.error())};
  // A reply that names no place gives a null reply, not a failure.
  if (!label.value()) return core::null_reply();
  // The label comes from decoded text, so the replacement handler is only a guard against a throw.
  return core::JsonText{
      nlohmann::json(*label.value()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace quorvella::location
