import type { DragEvent } from "react";

export interface DropZoneProps {
  empty: boolean;
  active: boolean;
  runInProgress: boolean;
  onHighlight: (on: boolean) => void;
  onChoose: () => void;
}

export function DropZone({ empty, active, runInProgress, onHighlight, onChoose }: DropZoneProps) {
  const className = ["dropzone", empty ? "dropzone-empty" : "dropzone-compact", active ? "dropzone-active" : ""]
    .filter(Boolean)
    .join(" ");
  // The paths of dropped files come through the shell's own drop events; here the web view's handling is stopped.
  const over = (event: DragEvent) => {
    event.preventDefault();
    onHighlight(true);
  };
  const leave = (event: DragEvent) => {
    event.preventDefault();
    // Moving over the zone's own children is not leaving it.
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    onHighlight(false);
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    onHighlight(false);
  };

  return (
    <div className={className} onDragEnter={over} onDragOver={over} onDragLeave={leave} onDrop={drop}>
      {empty ? (
        <>
          <div className="dropzone-icon">
            <i className="ti ti-movie" aria-hidden="true" />
          </div>
          <div className="dropzone-copy">
            <h2>Drop clips to get started</h2>
            <p>
              Drag in video files or a whole folder. Quorvella samples frames, reads GPS, and writes a title,
              description and keywords for each clip.
            </p>
          </div>
          <button type="button" className="btn btn-primary btn-lg" onClick={onChoose}>
            <i className="ti ti-plus" aria-hidden="true" />
            Choose clips
          </button>
          <div className="dropzone-formats mono">MP4 · MOV · MKV · AVI · MXF</div>
        </>
      ) : (
        <>
          <i className="ti ti-upload" aria-hidden="true" />
          <span>Drop clips or a folder to add them, or</span>
          <button type="button" className="link-button" disabled={runInProgress} onClick={onChoose}>
            browse
          </button>
        </>
      )}
    </div>
  );
}
