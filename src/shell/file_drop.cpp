// Drags of files from other programs are taken from the web view before WebKit sees them (its
// page events carry no paths here, and a drop could make it navigate to the file); every other
// drag, such as one inside the page, is left to WebKit. Dropped folders are read on a worker thread
// and reach the page as the files inside them.

#include "shell/dropped_files.h"
#include "shell/folder_expansion.h"
#include "shell/shell_state.h"

namespace quorvella::shell {
namespace {

// GTK announces a leave just before a drop; waiting this long tells the two apart.
constexpr guint leave_delay_ms = 80;

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_outside_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;  // a drag inside this program
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_atom()) return true;
  }
  return false;
}

void cancel_pending_leave(DragState& drag) {
  if (drag.leave_timer != 0) {
    g_source_remove(drag.leave_timer);
    drag.leave_timer = 0;
  }
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (!is_outside_file_drag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  cancel_pending_leave(state.drag);
  if (!state.drag.active) {
    state.drag.active = true;
    send_drag_event(state, drag_event_json("enter"));
  }
  send_drag_event(state, drag_event_json("over"));
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (!state.drag.active) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  cancel_pending_leave(state.drag);
  state.drag.leave_timer = g_timeout_add(
      leave_delay_ms,
      [](gpointer shell) -> gboolean {
        auto& current = *static_cast<ShellState*>(shell);
        current.drag.leave_timer = 0;
        if (current.drag.active && !current.drag.dropping) {
          current.drag.active = false;
          send_drag_event(current, drag_event_json("leave"));
        }
        return G_SOURCE_REMOVE;
      },
      &state);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (!is_outside_file_drag(context)) return FALSE;
  cancel_pending_leave(state.drag);
  state.drag.dropping = true;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

struct DropExpansion {
  ShellState* state;
  std::uint64_t ticket;
  std::vector<std::string> paths;
};

void expand_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& job = *static_cast<DropExpansion*>(data);
  job.paths = expand_dropped_paths(job.paths);
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread.
void on_expanded(GObject*, GAsyncResult* result, gpointer) {
  auto& job = *static_cast<DropExpansion*>(g_task_get_task_data(G_TASK(result)));
  for (const auto& paths : job.state->drag.order.finish(job.ticket, std::move(job.paths))) {
    send_drag_event(*job.state, drag_event_json("drop", paths));
  }
}

void send_expanded_drop(ShellState& state, std::vector<std::string> paths) {
  auto* job = new DropExpansion{&state, state.drag.order.take_ticket(), std::move(paths)};
  GTask* task = g_task_new(nullptr, nullptr, on_expanded, nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<DropExpansion*>(data); });
  g_task_run_in_thread(task, expand_on_worker);
  g_object_unref(task);
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (!state.drag.dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  state.drag.dropping = false;
  state.drag.active = false;

  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = list; *uri != nullptr; ++uri) uris.emplace_back(*uri);
    g_strfreev(list);
  }
  auto paths = paths_from_uris(uris);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  send_expanded_drop(state, std::move(paths));
}

}  // namespace

void install_file_drop(ShellState& state) {
  GtkWidget* view = GTK_WIDGET(state.view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), &state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), &state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &state);
}

}  // namespace quorvella::shell
