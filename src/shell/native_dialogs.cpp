/*
 * Shows the native open, save and message dialogs for the page and answers each request's
 * PendingCall with JSON text. A chooser carries a heap ChooserResponse into its response handler,
 * which owns and deletes it, builds the answer (null when cancelled, a path, or an array of paths)
 * and, for a save dialog, hands the chosen path to the write permit under the number taken when
 * the dialog opened. An informing message dialog answers when shown; a confirming one answers true
 * or false once the user chooses.
 */
#include "shell/native_dialogs.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "shell/file_filters.h"

namespace quorvella::shell {
namespace {

struct ChooserResponse {
  ShellState* state;
  std::shared_ptr<PendingCall> call;
  std::optional<std::uint64_t> save_dialog;  // the write permit's number for a save dialog
  bool multiple;
};

std::string json_text(const nlohmann::json& value) {
  // No indentation, non-ASCII kept as is, and invalid UTF-8 in a file name is replaced with U+FFFD
  // rather than making dump throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // Each extension becomes a case-blind glob, so a filter for "jpg" also lists PHOTO.JPG.
      gtk_file_filter_add_pattern(file_filter, case_insensitive_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, file_filter);  // takes the floating reference
  }
}

// A default path may be a folder, a file name, or a full path to a file.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path, bool save) {
  if (!default_path || default_path->empty()) return;
  const std::filesystem::path path(*default_path);
  std::error_code error;
  // An existing folder opens as it is; a failed check counts as not a folder, through the error
  // code.
  if (std::filesystem::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // For "/data/notes.txt" the chooser opens in /data when that folder exists, and a save dialog
  // also proposes "notes.txt"; a bare "notes.txt" only proposes the name, and only when saving.
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (save && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ChooserResponse> context(static_cast<ChooserResponse*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  nlohmann::json answer = nullptr;
  // Any other response, a cancel or a closed dialog, leaves the answer null.
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(files, g_free);
    // A multiple-choice request gets an array, empty if no path came back; a single choice gets
    // the first path, or null.
    if (context->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  // Only a single chosen path grants a right; a cancel passes none, so the dialog ends with no
  // right held.
  if (context->save_dialog) {
    // A dialog that outlived the page that opened it grants the page loaded since nothing.
    context->state->write_permit.answer_dialog(
        *context->save_dialog,
        answer.is_string() ? std::optional<std::string>(answer.get<std::string>()) : std::nullopt);
  }
  context->call->succeed(json_text(answer));
  // Releases the chooser made in show_open_dialog or show_save_dialog; this handler is its last
  // user.
  g_object_unref(dialog);
}

void run_chooser(ShellState& state, GtkFileChooserNative* dialog, std::shared_ptr<PendingCall> call,
                 std::optional<std::uint64_t> save_dialog, bool multiple) {
  // Modal, so the parent window takes no input while the chooser is open.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* context = new ChooserResponse{&state, std::move(call), save_dialog, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), context);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::shared_ptr<PendingCall>> call(static_cast<std::shared_ptr<PendingCall>*>(data));
  // The holder is empty for an informing dialog, whose call was answered on showing; a confirm
  // answers true only for OK, false for Cancel or a closed dialog.
  if (*call) (*call)->succeed(response == GTK_RESPONSE_OK ? "true" : "false");
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void show_open_dialog(ShellState& state, const OpenDialogRequest& request,
                      std::shared_ptr<PendingCall> call) {
  const auto action =
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // Without a title of the page's own the dialog would be named after the application id.
  const std::string title = request.title.value_or(request.directory ? "Open Folder" : "Open");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(state.window), action, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  // Local files only, so each chosen item has a file name to report.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, request.filters);
  apply_default_path(chooser, request.default_path, false);
  run_chooser(state, dialog, std::move(call), std::nullopt, request.multiple);
}

void show_save_dialog(ShellState& state, const SaveDialogRequest& request,
                      std::shared_ptr<PendingCall> call) {
  const std::string title = request.title.value_or("Save");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), GTK_WINDOW(state.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, request.filters);
  apply_default_path(chooser, request.default_path, true);
  // A new dialog replaces the earlier right at once; only its own answer grants a new one.
  run_chooser(state, dialog, std::move(call), state.write_permit.open_dialog(), false);
}

void show_message_dialog(ShellState& state, const MessageDialogRequest& request,
                         std::shared_ptr<PendingCall> call) {
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(state.window),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      request.confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      request.confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", request.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), state.context->config.identity.product_name.c_str());
  // An informing dialog resolves the call at once with null, before the user presses OK, so the
  // page never waits on it.
  if (!request.confirm) call->succeed("null");
  // The handler always gets a holder to free; it is empty when the call was already answered.
  auto* pending = new std::shared_ptr<PendingCall>(request.confirm ? std::move(call) : nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show(dialog);
}

}  // namespace quorvella::shell
