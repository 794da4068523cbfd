import { memo, useDeferredValue } from "react";
import type { ClipRecord } from "../storage";
import { Thumbnail, defaultThumbnailTime } from "../thumbnail";
import { folderText, formatDuration, formatResolution, statusLabel } from "./clipText";

function StatusCell({ clip, onShowError }: { clip: ClipRecord; onShowError: (id: string) => void }) {
  switch (clip.status) {
    case "analyzing":
      return (
        <div className="queue-progress">
          Analyzing…
          <div className="progress progress-indeterminate">
            <div />
          </div>
        </div>
      );
    case "error":
      return (
        <button
          type="button"
          className="pill pill-danger"
          title={clip.errorMessage}
          onClick={() => onShowError(clip.id)}
        >
          <i className="ti ti-alert-circle" aria-hidden="true" />
          Failed
          <span className="pill-detail">· Details</span>
        </button>
      );
    case "done":
      return (
        <span className="pill pill-success">
          <i className="ti ti-check" aria-hidden="true" />
          Done
        </span>
      );
    default:
      return <span className="pill">{statusLabel(clip.status)}</span>;
  }
}

// With a thousand clips, a change to one record re-renders only its own row.
const QueueRow = memo(function QueueRow(props: {
  clip: ClipRecord;
  runInProgress: boolean;
  onRemove: (id: string) => void;
  onShowError: (id: string) => void;
}) {
  const { clip, runInProgress, onRemove, onShowError } = props;
  const hasTitle = clip.title !== undefined && clip.title !== "";
  const sub = clip.status === "done" && hasTitle ? clip.title : folderText(clip.path);
  return (
    <div className={clip.status === "analyzing" ? "queue-row queue-row-active" : "queue-row"} role="row">
      <div className="queue-clip" role="cell">
        <Thumbnail
          className="queue-thumb"
          path={clip.path}
          atSec={defaultThumbnailTime(clip.durationSec)}
          decodeWidth={128}
        />
        <div className="queue-clip-text">
          <div className="queue-clip-name" title={clip.filename}>
            {clip.filename}
          </div>
          <div className="queue-clip-sub" title={hasTitle ? clip.title : clip.path}>
            {sub}
          </div>
        </div>
      </div>
      <div className="mono queue-meta" role="cell">
        {formatDuration(clip.durationSec)}
      </div>
      <div className="mono queue-meta" role="cell">
        {formatResolution(clip.resolution)}
      </div>
      <div role="cell">
        <StatusCell clip={clip} onShowError={onShowError} />
      </div>
      <div className="queue-actions" role="cell">
        <button
          type="button"
          className="icon-button"
          aria-label={`Remove ${clip.filename}`}
          disabled={runInProgress}
          onClick={() => onRemove(clip.id)}
        >
          <i className="ti ti-x" aria-hidden="true" />
        </button>
      </div>
    </div>
  );
});

export interface ClipTableProps {
  files: readonly ClipRecord[];
  runInProgress: boolean;
  onRemove: (id: string) => void;
  onShowError: (id: string) => void;
}

/** Rows drawn before the rest: more than a window shows, so the first frame looks complete. */
const FIRST_DRAWN_ROWS = 40;

export function ClipTable({ files, runInProgress, onRemove, onShowError }: ClipTableProps) {
  // The rows beyond the first screenful, and every later change of the list, render in the background in slices,
  // so a thousand clips never hold up a click or a frame.
  const rows = useDeferredValue(files, files.slice(0, FIRST_DRAWN_ROWS));
  // Every row's remove button follows the run's start and end in the same background pass; the screen itself
  // refuses a removal during a run, so a button still shown enabled for that moment does nothing.
  const rowsLocked = useDeferredValue(runInProgress);
  return (
    <div className="queue-table" role="table" aria-label="Clips">
      <div className="queue-row queue-row-head" role="row">
        <div role="columnheader">Clip</div>
        <div role="columnheader">Duration</div>
        <div role="columnheader">Resolution</div>
        <div role="columnheader">Status</div>
        <div role="columnheader" aria-label="Actions" />
      </div>
      <div className="queue-rows" role="rowgroup">
        {rows.map((clip) => (
          <QueueRow
            key={clip.id}
            clip={clip}
            runInProgress={rowsLocked}
            onRemove={onRemove}
            onShowError={onShowError}
          />
        ))}
      </div>
    </div>
  );
}
