/*
 * Tests reverse_geocode against a local HTTPS stub that records each request and plays scripted
 * replies. The replies include normal bodies, endless and stalled bodies, no response head at all,
 * and a certificate from a different authority. The fixture trusts the stub's own certificate
 * authority and allows 30 seconds. The checks cover the exact request, the answer (a JSON string
 * or null), and the separate message prefixes for send, read and parse failures and for refusal
 * statuses.
 */
#include "location/reverse_geocode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "location/commands.h"
#include "support/https_stub.h"

namespace quorvella::location {
namespace {

using test_support::HttpsStub;
using test_support::StubReply;

constexpr const char* munich = R"({"address":{"city":"Munich","state":"Bavaria","country":"Germany"}})";

class ReverseGeocode : public ::testing::Test {
 protected:
  HttpsStub stub;
  // The base URL and the trusted roots both come from the stub, so requests reach it over verified
  // TLS.
  LocationServices services{.nominatim_base_url = stub.base_url(),
                            .http = {.trusted_roots_pem = stub.ca_pem()},
                            .geocode_limit = std::chrono::seconds(30),
                            .resource_folder = {}};

  // A successful result's text is JSON. A failure is prefixed with "failure: " so that one string
  // comparison covers both outcomes.
  std::string answer(double lat, double lon) const {
    const auto result = reverse_geocode(services, lat, lon);
    return result.ok() ? result.value().text : "failure: " + result.error();
  }
};

// Exactly one GET with an empty body is sent, carrying the coordinates plus zoom=10 and
// addressdetails=1, and a fixed User-Agent.
TEST_F(ReverseGeocode, SendsOneGetWithTheExactQueryAndUserAgent) {
  stub.reply(StubReply::with(200, munich, {{"Content-Type", "application/json"}}));
  EXPECT_EQ(answer(48.1374, 11.5755), R"("Munich, Bavaria, Germany")");
  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/reverse?format=json&lat=48.1374&lon=11.5755&zoom=10&addressdetails=1");
  EXPECT_EQ(requests[0].header("User-Agent"),
            "Quorvella/1.0.0 (desktop app; https://github.com/quorvella/quorvella)");
  EXPECT_TRUE(requests[0].body.empty());
}

// Coordinates are written in plain decimal: -0.0 stays "-0" and 1e-10 is spelled out. Each
// expected fragment is searched for with "&" on both sides, so the whole lat and lon parameters
// must match. The body "{}" answers null.
TEST_F(ReverseGeocode, WritesCoordinatesWithoutExponents) {
  const std::tuple<double, double, const char*> cases[] = {
      {10, -0.5, "lat=10&lon=-0.5"},
      {45.5, -33.8688, "lat=45.5&lon=-33.8688"},
      {0.0000001, -179.9999999999, "lat=0.0000001&lon=-179.9999999999"},
      {-0.0, 1e-10, "lat=-0&lon=0.0000000001"},
  };
  for (const auto& [lat, lon, query] : cases) {
    stub.reply(StubReply::with(200, "{}"));
    EXPECT_EQ(answer(lat, lon), "null");
    EXPECT_NE(stub.requests().back().target.find(std::string("&") + query + "&"), std::string::npos)
        << stub.requests().back().target;
  }
}

// The label comes back as a JSON string with quotes and backslashes escaped. A body byte that is
// not valid UTF-8 is replaced, as the escapes in that row show.
TEST_F(ReverseGeocode, AnswersTheLabelOrNull) {
  const std::pair<std::string, const char*> cases[] = {
      {munich, R"("Munich, Bavaria, Germany")"},
      {R"({"address":{"town":"Hallstatt","village":"Lahn","state":"Upper Austria","country":"Austria"}})",
       R"("Hallstatt, Upper Austria, Austria")"},
      {R"({"address":{"hamlet":"Gjógv","country":"Føroyar"}})", R"("Gjógv, Føroyar")"},
      {R"({"address":{"city":"","state":"Bavaria","country":"Germany"}})", R"(", Bavaria, Germany")"},
      {R"({"address":{"city":"Say \"hi\"\\"}})", R"("Say \"hi\"\\")"},
      {"{\"address\":{\"city\":\"M\xfcnchen\"}}", "\"M\xef\xbf\xbdnchen\""},
      {R"({"address":{"road":"Marienplatz"}})", "null"},
      {R"({"error":"Unable to geocode"})", "null"},
  };
  for (const auto& [body, expected] : cases) {
    stub.reply(StubReply::with(200, body));
    EXPECT_EQ(answer(48.1374, 11.5755), expected) << body;
  }
}

// Markup, a wrong value type, an empty body and a lone surrogate escape all fail as parse errors.
TEST_F(ReverseGeocode, UnreadableRepliesFail) {
  for (const char* body :
       {"<html>busy</html>", R"({"address":{"city":5}})", "", R"({"address":{"city":"\ud800"}})"}) {
    stub.reply(StubReply::with(200, body));
    const auto reply = answer(48.1374, 11.5755);
    EXPECT_TRUE(reply.starts_with("failure: Couldn't parse Nominatim response: ")) << reply;
  }
}

// A reply without end is read only up to a small cap, and a message quotes only the start of a reply.
TEST_F(ReverseGeocode, OversizedRepliesFailShortAndQuick) {
  // The stub offers 2^40 bytes of spaces. Reading stops at the 256 KiB cap with a read error, and
  // the 15-second bound shows the body is not drained.
  stub.reply(StubReply::endless_body(200, std::string(4096, ' '), std::size_t{1} << 40));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(answer(48.1374, 11.5755),
            "failure: Couldn't read Nominatim response: response body larger than 256 KiB");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));

  // This 200000-character body fits under the cap but has the wrong type. The message quotes only
  // the start of the reply, ends with an ellipsis and "(cut)", and stays under 2100 bytes.
  stub.reply(StubReply::with(200, R"({"address":")" + std::string(200'000, 'a') + R"("})"));
  const auto reply = answer(48.1374, 11.5755);
  EXPECT_TRUE(reply.starts_with("failure: Couldn't parse Nominatim response: invalid type: string \"aaa"))
      << reply;
  EXPECT_TRUE(reply.ends_with("aaa\u2026 (cut)")) << reply;
  EXPECT_LT(reply.size(), 2100u);
}

// A refusal's body is never waited for: one that would stall does not hold the answer back.
TEST_F(ReverseGeocode, RefusalStatusEndsWithoutReadingTheBody) {
  // Each refusal message carries both the status code and its reason phrase.
  const std::pair<unsigned, const char*> cases[] = {
      {429, "failure: Nominatim returned HTTP 429 Too Many Requests"},
      {503, "failure: Nominatim returned HTTP 503 Service Unavailable"},
  };
  for (const auto& [status, expected] : cases) {
    // The stalled body would hold a reader until the 30-second limit, so finishing well inside 15
    // seconds shows the body was not read.
    stub.reply(StubReply::stalled_body(status, "{\"error\":", 4096));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(answer(48.1374, 11.5755), expected);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  }
}

TEST_F(ReverseGeocode, BodyStillArrivingAtTheLimitIsAReadFailure) {
  // The limit is lowered to 1.5 seconds so the stall ends the read quickly. The message is a read
  // failure and carries no caused-by chain.
  services.geocode_limit = std::chrono::milliseconds(1500);
  stub.reply(StubReply::stalled_body(200, R"({"address":{"city":"Mun)", 4096));
  const auto reply = answer(48.1374, 11.5755);
  EXPECT_TRUE(reply.starts_with("failure: Couldn't read Nominatim response: ")) << reply;
  EXPECT_EQ(reply.find(" — caused by: "), std::string::npos) << reply;
}

// With no response head, the failure is a send failure, and it quotes the full request URL, base
// URL included.
TEST_F(ReverseGeocode, NoResponseHeadIsASendFailureNamingTheAddress) {
  services.geocode_limit = std::chrono::milliseconds(1500);
  stub.reply(StubReply::no_head());
  const auto reply = answer(10, -0.5);
  EXPECT_TRUE(reply.starts_with("failure: Reverse geocoding request failed: ")) << reply;
  EXPECT_NE(reply.find(stub.base_url() + "/reverse?format=json&lat=10&lon=-0.5&zoom=10&addressdetails=1"),
            std::string::npos)
      << reply;
}

// The foreign stub's certificate is not signed by the trusted stub's authority. The connection
// therefore fails as a send failure whose message includes a caused-by chain.
TEST(ReverseGeocodeTrust, UntrustedCertificateIsASendFailure) {
  HttpsStub foreign(HttpsStub::Certificate::foreign);
  HttpsStub trusted;
  const LocationServices services{.nominatim_base_url = foreign.base_url(),
                                  .http = {.trusted_roots_pem = trusted.ca_pem()},
                                  .geocode_limit = std::chrono::seconds(30),
                                  .resource_folder = {}};
  foreign.reply(StubReply::with(200, munich));
  const auto result = reverse_geocode(services, 48.1374, 11.5755);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Reverse geocoding request failed: ")) << result.error();
  EXPECT_NE(result.error().find(" — caused by: "), std::string::npos) << result.error();
}

}  // namespace
}  // namespace quorvella::location
