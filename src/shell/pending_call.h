#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/application.h"

namespace quorvella::shell {

// One page call waiting for its answer. Answered at most once, on the main thread; the page's
// promise resolves with the reply's JSON text (the bridge parses it) or rejects with the message.
class PendingCall {
 public:
  PendingCall(WebKitScriptMessageReply* reply, JSCContext* context);
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall();

  void succeed(const std::string& json_text);
  void fail(const std::string& message);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// A sink that may be called from any thread: the answer is carried to the main loop.
ReplySink main_loop_sink(std::shared_ptr<PendingCall> call);

}  // namespace quorvella::shell
