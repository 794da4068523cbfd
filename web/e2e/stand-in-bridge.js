// Stands in for the desktop shell's bridge: records every call and answers from the test's script.
(function () {
  var script = window.__E2E_SCRIPT__ || {};
  var record = { calls: [], violations: [], dragHandlers: [] };
  var counts = {};
  window.__E2E__ = record;

  document.addEventListener("securitypolicyviolation", function (event) {
    record.violations.push({ directive: event.violatedDirective, blocked: event.blockedURI });
  });

  function answer(name, args) {
    record.calls.push({ name: name, args: args });
    var entry = script[name];
    if (!entry) return Promise.reject("Command " + name + " not found");
    function settle() {
      return "error" in entry ? Promise.reject(entry.error) : Promise.resolve(entry.reply === undefined ? null : entry.reply);
    }
    // A spread answers a burst of calls one after another, as a host working through them does.
    var delay = (entry.delayMs || 0) + (entry.spreadMs || 0) * (counts[name] = (counts[name] || 0) + 1);
    if (!delay) return settle();
    // A delay keeps a command pending long enough to see the page while it waits.
    return new Promise(function (resolve) {
      setTimeout(function () {
        resolve(settle());
      }, delay);
    });
  }

  window.__QUORVELLA_BRIDGE__ = Object.freeze({
    invoke: function (name, args) {
      return answer(name, args);
    },
    openDialog: function (options) {
      return answer("(open dialog)", options);
    },
    saveDialog: function (options) {
      return answer("(save dialog)", options);
    },
    writeFile: function (path, bytes) {
      return answer("(write file)", { path: path, size: bytes.length });
    },
    writeTextFile: function (path, text) {
      return answer("(write text file)", { path: path, text: text });
    },
    onDragDrop: function (handler) {
      record.dragHandlers.push(handler);
      return Promise.resolve(function () {
        record.dragHandlers = record.dragHandlers.filter(function (h) { return h !== handler; });
      });
    },
  });
})();
