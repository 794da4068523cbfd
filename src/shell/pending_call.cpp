#include "shell/pending_call.h"

namespace quorvella::shell {
namespace {

struct Release {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

gboolean release_on_main_thread(gpointer data) {
  auto* release = static_cast<Release*>(data);
  if (release->reply != nullptr) {
    // An unanswered call still gets an answer, so the page's promise never hangs.
    webkit_script_message_reply_return_error_message(release->reply, "The call ended without an answer.");
    webkit_script_message_reply_unref(release->reply);
  }
  if (release->context != nullptr) g_object_unref(release->context);
  delete release;
  return G_SOURCE_REMOVE;
}

// Texts reach the page through WebKit's C strings, which end at the first NUL: each NUL becomes U+FFFD
// so the page gets the whole text.
std::string page_text(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      result += "\uFFFD";
    } else {
      result += c;
    }
  }
  return result;
}

struct Answer {
  std::shared_ptr<PendingCall> call;
  bool success;
  std::string value;
};

}  // namespace

PendingCall::PendingCall(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PendingCall::~PendingCall() {
  if (reply_ == nullptr && context_ == nullptr) return;
  auto* release = new Release{reply_, context_};
  // WebKit objects are touched on the main thread only; the last owner may be a worker.
  if (g_main_context_is_owner(nullptr)) {
    release_on_main_thread(release);
  } else {
    g_idle_add_full(G_PRIORITY_DEFAULT, release_on_main_thread, release, nullptr);
  }
}

void PendingCall::succeed(const std::string& json_text) {
  if (reply_ == nullptr) return;
  JSCValue* value = jsc_value_new_string(context_, page_text(json_text).c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

void PendingCall::fail(const std::string& message) {
  if (reply_ == nullptr) return;
  webkit_script_message_reply_return_error_message(reply_, page_text(message).c_str());
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

ReplySink main_loop_sink(std::shared_ptr<PendingCall> call) {
  return [call = std::move(call)](bool success, std::string value) {
    // Always deferred, also on the main thread, so a declined command is answered first.
    auto* answer = new Answer{call, success, std::move(value)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Answer> given(static_cast<Answer*>(data));
          if (given->success) {
            given->call->succeed(given->value);
          } else {
            given->call->fail(given->value);
          }
          return G_SOURCE_REMOVE;
        },
        answer, nullptr);
  };
}

}  // namespace quorvella::shell
