/*
 * Holds the JavaScript the shell injects into the page, each function returning a raw string
 * literal. The scripts reach the shell by posting messages of an operation name and JSON args text
 * to the quorvella handler. The bridge script defines the page interface and window dragging; the
 * other two replace alert and confirm and route some link clicks to the URL opener.
 */
#include "shell/page_scripts.h"

namespace quorvella::shell {

// The bridge exits early when the handler is missing or the bridge already exists, and keeps its
// own copies of postMessage, JSON and btoa, taken before the page's scripts run. Bytes become
// Base64 in 0x8000-byte slices so fromCharCode.apply gets a bounded argument count: 100000 bytes
// take four slices. A non-empty string reply is parsed as JSON, anything else gives null. Drag
// events go to a snapshot of the listeners, a throwing listener is rethrown from a timer so the
// rest still run, and an unsubscribe sends event.unlisten only the first time.
std::string_view bridge_script() {
  return R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvella;
  if (!channel || window.__QUORVELLA_BRIDGE__) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toBase64 = window.btoa.bind(window);
  const fromCharCode = String.fromCharCode;
  const messageOf = (error) =>
    error !== null && typeof error === 'object' && typeof error.message === 'string' ? error.message : String(error);

  // Every call resolves with the shell's JSON reply, or rejects with the bare message text.
  const call = (operation, args, bytes) => {
    let text;
    try {
      text = stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(messageOf(error));
    }
    const message = { operation, args: text === undefined ? '{}' : text };
    if (bytes !== undefined) {
      // Typed arrays do not survive the trip to the shell as such, so bytes go as Base64 text.
      let binary = '';
      for (let offset = 0; offset < bytes.length; offset += 0x8000) {
        binary += fromCharCode.apply(null, bytes.subarray(offset, offset + 0x8000));
      }
      message.bytes = toBase64(binary);
    }
    let sent;
    try {
      sent = post(message);
    } catch (error) {
      return Promise.reject(messageOf(error));
    }
    return sent.then(
      (reply) => (typeof reply === 'string' && reply !== '' ? parse(reply) : null),
      (error) => { throw messageOf(error); });
  };

  const toBytes = (data) => {
    if (data instanceof Uint8Array) return data;
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    return Uint8Array.from(data);
  };

  const dragListeners = new Set();
  const deliver = (event) => {
    for (const entry of Array.from(dragListeners)) {
      try {
        entry.handler(event);
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  };
  Object.defineProperty(window, '__QUORVELLA_SHELL_EVENT__', {
    value: Object.freeze((event) => deliver(event)),
    enumerable: false, writable: false, configurable: false,
  });

  const bridge = Object.freeze({
    invoke(name, args) {
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        return call('invoke', { name: String(name) }, toBytes(args));
      }
      return call('invoke', { name: String(name), args: args === undefined ? {} : args });
    },
    openDialog(options) { return call('dialog.open', options || {}); },
    saveDialog(options) { return call('dialog.save', options || {}); },
    writeFile(path, bytes) {
      let data;
      try {
        data = toBytes(bytes);
      } catch (error) {
        return Promise.reject(messageOf(error));
      }
      return call('fs.write_file', { path }, data);
    },
    writeTextFile(path, text) { return call('fs.write_text_file', { path, contents: String(text) }); },
    onDragDrop(handler) {
      return call('event.listen', { event: 'drag-drop' }).then(() => {
        const entry = { handler };
        dragListeners.add(entry);
        return () => {
          if (dragListeners.delete(entry)) call('event.unlisten', { event: 'drag-drop' }).catch(() => {});
        };
      });
    },
  });
  Object.defineProperty(window, '__QUORVELLA_BRIDGE__', {
    value: bridge, enumerable: true, writable: false, configurable: false,
  });

  // Window dragging: a press directly on a marked element (not on a child, not on a control)
  // moves the window once the pointer moves; a double click maximizes or restores it.
  const DRAG_ATTRIBUTE = 'data-quorvella-drag-region';
  const CONTROLS = new Set(['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'A', 'LABEL', 'OPTION']);
  let armed = false;
  window.addEventListener('mousedown', (event) => {
    armed = false;
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute(DRAG_ATTRIBUTE)) return;
    if (CONTROLS.has(target.nodeName.toUpperCase()) || target.isContentEditable) return;
    event.preventDefault();
    if (event.detail === 2) {
      call('window.internal_toggle_maximize').catch(() => {});
    } else {
      armed = true;
    }
  }, true);
  window.addEventListener('mousemove', (event) => {
    if (!armed) return;
    armed = false;
    if ((event.buttons & 1) === 1) call('window.start_dragging').catch(() => {});
  }, true);
  window.addEventListener('mouseup', () => { armed = false; }, true);
})();
)JS";
}

// Both post dialog.message with the message text, undefined becoming an empty string; confirm adds
// confirm: true and resolves true only when the reply parses to true, false on any failed call,
// while alert drops the reply and any failure.
std::string_view dialog_script() {
  return R"JS((() => {
  'use strict';
  const bridgeCall = (args) => {
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvella;
    return channel.postMessage({ operation: 'dialog.message', args: JSON.stringify(args) });
  };
  window.alert = function alert(message) {
    // Shows the message and returns at once, without waiting for the dialog to close.
    bridgeCall({ message: String(message === undefined ? '' : message) }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    // Answers with a promise of the user's choice, not the choice itself.
    return bridgeCall({ message: String(message === undefined ? '' : message), confirm: true })
      .then((reply) => JSON.parse(reply) === true, () => false);
  };
})();
)JS";
}

// Only unprevented primary clicks without Meta or Alt count; the first anchor on the composed
// path, searched from the target outward and across shadow roots, must open in _blank or be
// clicked with Ctrl or Shift, and its URL must parse with an http, https, mailto or tel scheme.
// Such a click is cancelled in the page and its normalized href sent as opener.open_url; every
// other click is left to the page.
std::string_view link_click_script() {
  return R"JS((() => {
  'use strict';
  const OPENED_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node && typeof node.nodeName === 'string'
      && node.nodeName.toUpperCase() === 'A');
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch (error) {
      return;
    }
    if (!OPENED_SCHEMES.has(url.protocol)) return;
    event.preventDefault();
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvella;
    channel.postMessage({ operation: 'opener.open_url', args: JSON.stringify({ url: url.href }) }).catch(() => {});
  });
})();
)JS";
}

}  // namespace quorvella::shell
