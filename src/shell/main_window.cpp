/*
 * Builds the application window from the first configured window: a web context with its own data
 * and cache folders and the page scheme, a GTK window styled from the configuration, and a web
 * view that may only show the app's own page. Every handler gets the shared ShellState. Closing
 * the page destroys the window, and its destroy handler clears the state's window and view
 * pointers and ends the GTK main loop. The context has to exist before the view, which is created
 * inside it.
 */
#include <string>

#include "shell/shell_state.h"

namespace quorvella::shell {
namespace {

// A plain prefix test on the whole URI: every address under the app page's prefix passes, and a
// null URI never does.
bool on_app_origin(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(app_page_prefix());
}

// Only the app's own page may be shown: links, drops and scripts never lead the view elsewhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  // Response decisions go back to WebKit's own handling; only navigations and new-window requests
  // are decided here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Requests for a new window are refused whatever their target.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (on_app_origin(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    g_debug("refused navigation to %s", uri != nullptr ? uri : "(none)");
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  // The window pointer is null once destroyed, so a close after that does nothing; the destroy
  // itself reaches on_window_destroy.
  if (state.window != nullptr) gtk_widget_destroy(state.window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  state.window = nullptr;
  state.view = nullptr;
  gtk_main_quit();
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // Automation drives the one existing view instead of getting a new one.
  return static_cast<ShellState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state.context->package.name.c_str());
  const auto& version = state.context->package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), &state);
}

void set_window_icons(GtkWindow* window, const AppContext& context) {
  GList* icons = nullptr;
  // The default icon is raw RGBA, WindowIcon::size pixels square at 4 bytes per pixel, so a row
  // spans size * 4 bytes; it is wrapped without copying.
  if (!context.default_icon.rgba.empty()) {
    GBytes* bytes = g_bytes_new_static(context.default_icon.rgba.data(), context.default_icon.rgba.size());
    icons =
        g_list_append(icons, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, WindowIcon::size,
                                                       WindowIcon::size, WindowIcon::size * 4));
    g_bytes_unref(bytes);
  }
  for (const EmbeddedFile& image : context.icon_images) {
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
        image.data.data(), static_cast<gssize>(image.data.size()), nullptr));
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr)) {
      icons = g_list_append(icons, pixbuf);
    }
  }
  // GTK copies the list and takes its own reference to each pixbuf, so the list and our references
  // are freed right after.
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

void paint_window_background(GtkWidget* window, const Rgba& colour) {
  char css[96];
  // Only red, green and blue are used: a colour of (18, 52, 86) gives "#123456", and alpha is
  // ignored.
  g_snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", colour.red, colour.green,
             colour.blue);
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

WebKitWebView* create_web_view(ShellState& state, const WindowConfig& config) {
  // The page channel goes on the content manager before the view exists, so the view is created
  // with it in place.
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  install_page_channel(state, content.get());

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context.get(),
                                            "user-content-manager", content.get(), "settings", settings.get(),
                                            "is-controlled-by-automation",
                                            state.options.automation_allowed ? TRUE : FALSE, nullptr));
  // The view's own colour shows until the page paints, so the window never flashes white.
  const GdkRGBA background{config.background.red / 255.0, config.background.green / 255.0,
                           config.background.blue / 255.0, config.background.alpha / 255.0};
  // GdkRGBA takes each channel from 0 to 1: 255 gives 1.0 and 51 gives 0.2.
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &state);
  return view;
}

}  // namespace

core::Outcome<bool> create_main_window(ShellState& state) {
  const AppContext& context = *state.context;
  if (context.config.windows.empty()) return core::Failure{"the configuration names no window"};
  const WindowConfig& config = context.config.windows.front();

  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", state.options.data_folder.c_str(),
                                      "base-cache-directory", state.options.cache_folder.c_str(), nullptr);
  // The context is made with the data manager, so our reference is dropped right after.
  state.web_context.reset(webkit_web_context_new_with_website_data_manager(data_manager));
  g_object_unref(data_manager);
  if (!state.web_context) return core::Failure{"the web view's context could not be created"};
  // Registered on this context before the view is created and before it loads the page at the end.
  register_page_scheme(state);
  if (state.options.automation_allowed) {
    webkit_web_context_set_automation_allowed(state.web_context.get(), TRUE);
    g_signal_connect(state.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &state);
  }

  // Set on the default settings, so the dark preference holds for the whole process, not only this
  // window.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", config.dark_theme, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return core::Failure{"the window could not be created"};
  state.window = window;
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  gtk_window_set_position(GTK_WINDOW(window), config.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window), config.closable);
  set_window_icons(GTK_WINDOW(window), context);
  paint_window_background(window, config.background);
  // Connected before the view is added, so however the window goes, the state's pointers are
  // cleared and the main loop ends.
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), &state);

  WebKitWebView* view = create_web_view(state, config);
  // install_file_drop reads state.view, so the view is stored first.
  state.view = view;
  // The view's minimum size, which also bounds how small the window can become.
  gtk_widget_set_size_request(GTK_WIDGET(view), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (config.file_drop) install_file_drop(state);
  install_crash_recovery(state);

  // Loaded only after every handler is attached, so decide-policy already vets this first load.
  webkit_web_view_load_uri(view, app_page_prefix().c_str());
  if (config.visible) gtk_widget_show_all(window);
  if (config.focused) gtk_widget_grab_focus(GTK_WIDGET(view));
  return true;
}

}  // namespace quorvella::shell
