/*
 * Carries calls from the page's script to native code and answers them. on_script_message wraps
 * each message's reply in a PendingCall, records it in the state's waiting calls, rejects it
 * unless the view shows the app page, parses it and hands it to perform. perform checks the
 * facility and the grant, then dispatches to a command handler, a dialog, a file write, the URL
 * opener or window movement. install_page_channel injects the page scripts and registers the
 * handler; send_drag_event pushes events the other way.
 */
#include "shell/bridge_requests.h"
#include "shell/native_dialogs.h"
#include "shell/page_scripts.h"
#include "shell/pending_call.h"
#include "shell/shell_state.h"

namespace quorvella::shell {
namespace {

// Gives nullopt when the property is missing or not a string; the reference the getter returned is
// released either way.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// Bytes travel as Base64 text: typed arrays reach this side as plain objects.
std::optional<std::vector<std::uint8_t>> bytes_property(JSCValue* object, const char* name) {
  // A missing or non-string property gives nullopt, so no bytes field is told apart from a present
  // one.
  const auto text = string_property(object, name);
  if (!text) return std::nullopt;
  gsize size = 0;
  guchar* data = g_base64_decode(text->c_str(), &size);
  std::vector<std::uint8_t> bytes(data, data + size);
  g_free(data);
  return bytes;
}

// Calls are taken only from the app's own page, checked on every message.
bool sent_by_app_page(const ShellState& state) {
  if (state.view == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(state.view);
  // The prefix ends with "/", so a URI whose host merely begins with the app origin's text does
  // not pass.
  return uri != nullptr && std::string_view(uri).starts_with(app_page_prefix());
}

bool facility_registered(const ShellState& state, std::string_view facility) {
  // dialog, fs and opener exist only when switched on in the state; event and window always exist,
  // and any other facility is unknown.
  if (facility == "dialog") return state.dialogs;
  if (facility == "fs") return state.files;
  if (facility == "opener") return state.url_opener.has_value();
  return facility == "event" || facility == "window";
}

void invoke_command(ShellState& state, InvokeRequest request, const std::shared_ptr<PendingCall>& call) {
  const std::string name = request.name;
  // A false return from the handler is treated as an unknown command.
  if (!state.handler(name, std::move(request.payload), main_loop_sink(call))) {
    call->fail("Command " + name + " not found");
  }
  // Quits after the first invoke, whether or not the command existed.
  if (state.options.quit_at_first_command) gtk_main_quit();
}

void write_file(ShellState& state, const WriteFileRequest& request, PendingCall& call) {
  // The path is checked against the state's write permit; a refused path never reaches the disk.
  if (!state.write_permit.take(request.path)) {
    call.fail(write_refused_message(request.path));
    return;
  }
  auto written = write_file_atomically(request.path, request.contents);
  if (written) {
    call.succeed("null");
  } else {
    call.fail(written.error());
  }
}

void move_window(ShellState& state, const std::string& command) {
  if (state.window == nullptr) return;
  GtkWindow* window = GTK_WINDOW(state.window);
  if (command == "internal_toggle_maximize") {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    return;
  }
  // Every other window command starts a move drag at the pointer's current position with the
  // primary button; without a seat or pointer nothing happens, and perform still answers success.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(state.window));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void perform(ShellState& state, const OperationName& op, BridgeRequest request,
             const std::shared_ptr<PendingCall>& call) {
  // invoke skips the facility and grant checks below; the registered command handler answers it.
  if (auto* invoke = std::get_if<InvokeRequest>(&request)) {
    invoke_command(state, std::move(*invoke), call);
    return;
  }
  const std::string operation = op.facility + "." + op.command;
  // The facility is checked before the grant, so a switched-off facility reports "not found"
  // rather than "not allowed".
  if (!facility_registered(state, op.facility)) {
    call->fail(operation + " not found");
    return;
  }
  // The grant is asked for the first configured window's label and the app origin.
  const std::string& window_label = state.context->config.windows.front().label;
  if (!state.context->grant.allows(window_label, app_origin, op.facility, op.command)) {
    call->fail(operation + " not allowed");
    return;
  }
  if (auto* open = std::get_if<OpenDialogRequest>(&request)) {
    show_open_dialog(state, *open, call);
  } else if (auto* save = std::get_if<SaveDialogRequest>(&request)) {
    show_save_dialog(state, *save, call);
  } else if (auto* message = std::get_if<MessageDialogRequest>(&request)) {
    show_message_dialog(state, *message, call);
  } else if (auto* write = std::get_if<WriteFileRequest>(&request)) {
    write_file(state, *write, *call);
  } else if (auto* url = std::get_if<OpenUrlRequest>(&request)) {
    const auto failure = (*state.url_opener)(url->url);
    if (failure) {
      call->fail(*failure);
    } else {
      call->succeed("null");
    }
  } else if (op.facility == "window") {
    move_window(state, op.command);
    call->succeed("null");
  } else {
    call->succeed("null");  // event subscriptions live in the page; the grant was the check
  }
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  // The call is recorded before any check, so a page crash fails it like every other open call;
  // returning TRUE tells WebKit the reply is handled here.
  auto call = std::make_shared<PendingCall>(reply, jsc_value_get_context(value));
  state.waiting_calls.add(call);
  if (!sent_by_app_page(state)) {
    call->fail("Calls are accepted from the app's own page only.");
    return TRUE;
  }
  BridgeMessage message;
  // Missing fields become empty text and are left to parse_bridge_message.
  message.operation = string_property(value, "operation").value_or("");
  message.arguments_json = string_property(value, "args").value_or("");
  message.bytes = bytes_property(value, "bytes");
  auto request = parse_bridge_message(message);
  if (!request) {
    call->fail(request.error());
    return TRUE;
  }
  perform(state, split_operation(message.operation), std::move(request).value(), call);
  return TRUE;
}

void add_script(WebKitUserContentManager* content_manager, std::string_view source) {
  const std::string text(source);
  // Top frame only, at document start, so it runs before the page's own scripts; the manager keeps
  // its own reference, hence the unref.
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_page_channel(ShellState& state, WebKitUserContentManager* content_manager) {
  add_script(content_manager, bridge_script());
  if (state.dialogs) add_script(content_manager, dialog_script());
  if (state.url_opener) add_script(content_manager, link_click_script());

  const std::string handler(message_handler_name);
  // The detailed signal name limits the callback to messages for this handler; the state is passed
  // by address, so it must outlive the content manager.
  g_signal_connect(content_manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), &state);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, handler.c_str(),
                                                                         nullptr);
}

void send_drag_event(ShellState& state, const std::string& event_json) {
  if (state.view == nullptr) return;
  const std::string global(shell_event_global);
  // The guard makes the call do nothing when the page has no such global; event_json is inserted
  // as the argument text, so it must be JSON.
  const std::string script = "window." + global + " && window." + global + "(" + event_json + ");";
  webkit_web_view_evaluate_javascript(state.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace quorvella::shell
