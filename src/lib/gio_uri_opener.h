#pragma once

#include "lib/command_context.h"

namespace quorvella::host {

// Opens a URI with the desktop's default handler for its scheme (GIO). The URI is passed to the
// handler as one argument, never through a shell.
UriOpener make_gio_uri_opener();

}  // namespace quorvella::host
