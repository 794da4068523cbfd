/*
 * Keeps one API key per provider in the desktop Secret Service through libsecret's synchronous
 * password calls. Read, write and remove all address the same item, found by this schema and the
 * attributes service and account. Each call turns a GError into a Failure through store_failure,
 * which also frees the error.
 */
#include "vision/secret_service_key_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace quorvella::vision {

namespace {

// The attribute list ends with a null-named entry, as libsecret requires; the trailing zero and
// null members fill the schema's reserved fields.
const SecretSchema* api_key_schema() {
  // Matched by attributes only, so an entry written by another Secret Service tool is found too.
  static const SecretSchema schema = {"com.vintrek.quorvella.ApiKey",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

constexpr const char* service_name = "brevanton";

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct SecretFree {
  void operator()(gchar* secret) const { secret_password_free(secret); }
};

core::Failure store_failure(GError* error) {
  std::unique_ptr<GError, ErrorFree> owned(error);
  // The message is read before owned frees the error, because the return value is built before
  // locals are destroyed.
  return core::Failure{owned ? owned->message : "the Secret Service gave no reason"};
}

}  // namespace

core::Outcome<std::optional<std::string>> SecretServiceKeyStore::read(std::string_view provider) {
  // The value is copied into a std::string because the varargs attribute list needs a
  // NUL-terminated value, and a string_view does not promise one.
  std::string account(provider);
  GError* error = nullptr;
  std::unique_ptr<gchar, SecretFree> secret(secret_password_lookup_sync(
      api_key_schema(), nullptr, &error, "service", service_name, "account", account.c_str(), nullptr));
  // The error is checked before the secret so that a failed lookup is never reported as a missing
  // key.
  if (error != nullptr) return store_failure(error);
  if (!secret) return std::optional<std::string>{};
  return std::optional<std::string>{std::string(secret.get())};
}

core::Outcome<Stored> SecretServiceKeyStore::write(std::string_view provider, std::string_view secret) {
  std::string account(provider);
  std::string label = "Quorvella API key (" + account + ")";
  // The key is passed on as a C string, so any text after an embedded NUL would be lost;
  // save_api_key refuses such keys before it calls write.
  std::string text(secret);
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(api_key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                               text.c_str(), nullptr, &error, "service", service_name,
                                               "account", account.c_str(), nullptr);
  // A FALSE return with no GError still counts as a failure; store_failure then gets a null error
  // and uses its fallback text.
  if (error != nullptr || !stored) return store_failure(error);
  return Stored{};
}

core::Outcome<Stored> SecretServiceKeyStore::remove(std::string_view provider) {
  std::string account(provider);
  GError* error = nullptr;
  // FALSE without an error means there was nothing to remove.
  secret_password_clear_sync(api_key_schema(), nullptr, &error, "service", service_name, "account",
                             account.c_str(), nullptr);
  if (error != nullptr) return store_failure(error);
  return Stored{};
}

}  // namespace quorvella::vision
