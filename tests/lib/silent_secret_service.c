/* A Secret Service that never answers: it owns org.freedesktop.secrets on the bus at the address
 * given as its argument, drops every call it gets and prints "ready" once the name is its own.
 * Stands in for a keyring that waits for ever (for a user who never unlocks it, say). */
#include <gio/gio.h>
#include <stdio.h>

static GDBusMessage *drop_calls(GDBusConnection *connection, GDBusMessage *message, gboolean incoming,
                                gpointer data) {
  (void)connection;
  (void)data;
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return NULL;
  }
  return message;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s BUS_ADDRESS\n", argv[0]);
    return 2;
  }
  GError *error = NULL;
  GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
      argv[1], G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION,
      NULL, NULL, &error);
  if (bus == NULL) {
    fprintf(stderr, "cannot connect: %s\n", error->message);
    return 1;
  }
  g_dbus_connection_add_filter(bus, drop_calls, NULL, NULL);
  const guint32 do_not_queue = 4;
  GVariant *reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", do_not_queue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
  if (reply == NULL) {
    fprintf(stderr, "cannot own the name: %s\n", error->message);
    return 1;
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  if (result != 1) {
    fprintf(stderr, "the name has another owner\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
