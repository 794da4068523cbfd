// The screens and dialogs a screenshot run shows, shared by the browser and the real-window scripts.
// Evaluated in the page: defines window.__SCREEN_TOUR__ with the stored data to start from and a way to
// open each stop from the Queue screen with nothing open.
(function () {
  var LONG = "a-long-clip-name-from-a-camera-card-that-goes-on-and-on-0042.mp4";

  function clip(index, clipPath, extra) {
    var name = index === 3 ? LONG : "harbour walk " + (index + 1) + ".mp4";
    return Object.assign(
      {
        id: "1700000000000-clip" + index,
        filename: name,
        path: clipPath.replace(/[^/]*$/, "") + name,
        durationSec: 6,
        resolution: "640x360",
        status: "done",
        title: "Fishing boats moored in a quiet harbour at dawn, seen from the pier",
        description:
          "A calm harbour at first light with fishing boats at their moorings, gulls overhead and mist lifting off the water.",
        keywords: ["harbour", "fishing boats", "dawn", "mist", "pier", "gulls", "coast", "no people", "calm water",
          "morning light", "moored", "seaside"],
        location: "Kingsbridge, Devon, United Kingdom",
        reviewed: index === 1,
      },
      extra || {},
    );
  }

  function storage(clipPath) {
    var queue = [
      clip(0, clipPath, { path: clipPath, filename: clipPath.replace(/^.*\//, "") }),
      clip(1, clipPath),
      clip(2, clipPath, { status: "queued", title: undefined, description: undefined, keywords: undefined, location: undefined }),
      clip(3, clipPath, { status: "error", errorMessage: "The model did not answer in time." }),
      clip(4, clipPath),
    ];
    var usage = queue.map(function (record, index) {
      return { timestamp: "2026-12-1" + index + "T09:3" + index + ":00.000Z", filename: record.filename,
        provider: index % 2 ? "gpt-6-sol" : "claude-sonnet", frameCount: 6, estimatedCost: 0.0123 * (index + 1),
        status: index === 3 ? "error" : "done" };
    });
    var history = [0, 1, 2].map(function (index) {
      return { id: "1700000000000-batch" + index, savedAt: "2026-12-0" + (index + 1) + "T16:20:00.000Z",
        files: queue.slice(0, index + 2) };
    });
    return {
      "clipvane:onboarding-complete": "true",
      "clipvane:queue": JSON.stringify(queue),
      "clipvane:usage-log": JSON.stringify(usage),
      "clipvane:batch-history": JSON.stringify(history),
      "clipvane:vocabulary": JSON.stringify({ preferredKeywords: ["harbour", "coast", "dawn"], styleNotes: "British spelling." }),
    };
  }

  function pause(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  function button(text, within) {
    var buttons = Array.prototype.slice.call((within || document).querySelectorAll("button"));
    var found = buttons.find(function (candidate) { return candidate.textContent.trim() === text; });
    if (!found) throw new Error("no button " + text);
    return found;
  }

  function sidebar(label) {
    var labels = Array.prototype.slice.call(document.querySelectorAll(".sidebar-item-label"));
    var found = labels.find(function (candidate) { return candidate.textContent.trim() === label; });
    if (!found) throw new Error("no sidebar entry " + label);
    return found.closest("button");
  }

  var stops = {
    queue: function () {},
    review: function () { sidebar("Review").click(); },
    "review-report": function () { sidebar("Review").click(); return pause(50).then(function () { button("Report an issue").click(); }); },
    export: function () { sidebar("Review").click(); return pause(50).then(function () { button("Export").click(); }); },
    history: function () { sidebar("History").click(); },
    "history-confirm": function () { sidebar("History").click(); return pause(50).then(function () { button("Clear history").click(); }); },
    usage: function () { sidebar("Usage").click(); },
    vocabulary: function () { sidebar("Vocabulary").click(); },
    "api-keys": function () { sidebar("API keys").click(); },
    settings: function () { sidebar("Settings").click(); },
  };

  window.__SCREEN_TOUR__ = {
    storage: storage,
    stops: Object.keys(stops),
    // Back to the Queue screen with no dialog, then on to the stop; settles once the dialogs' entry is over.
    open: function (name) {
      for (var i = 0; i < 3 && document.querySelector(".dialog-overlay"); i += 1) {
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      }
      sidebar("Queue").click();
      return pause(50)
        .then(function () { return stops[name](); })
        .then(function () { return pause(400); });
    },
  };
})();
