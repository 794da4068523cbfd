// The yardstick for start-up: a bare GTK window with a WebKit view that loads a one-line page,
// which posts one message at once; the process ends when that message arrives.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *value, gpointer data) {
  (void)manager;
  (void)value;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ready", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "ready");
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<script>window.webkit.messageHandlers.ready.postMessage('ready')</script>", NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
