import { memo, useCallback, useDeferredValue, useRef } from "react";
import type { ClipRecord } from "../storage";
import { Thumbnail, defaultThumbnailTime } from "../thumbnail";

// With a thousand clips, an edit of the current clip re-renders only its own entry.
const ReviewListItem = memo(function ReviewListItem({
  clip,
  current,
  onSelect,
}: {
  clip: ClipRecord;
  current: boolean;
  onSelect: (id: string) => void;
}) {
  return (
    <button
      type="button"
      role="listitem"
      className="review-list-item"
      aria-current={current ? "true" : undefined}
      onClick={() => onSelect(clip.id)}
    >
      <Thumbnail
        className="review-list-thumb"
        path={clip.path}
        atSec={defaultThumbnailTime(clip.durationSec)}
        decodeWidth={128}
      />
      <span className="review-list-text">
        <span className="review-list-title">{clip.title ? clip.title : "Untitled"}</span>
        <span className="review-list-file mono" title={clip.filename}>
          {clip.filename}
        </span>
      </span>
      {clip.reviewed === true && <i className="ti ti-check review-list-check" role="img" aria-label="Reviewed" />}
    </button>
  );
});

const FIRST_DRAWN_ENTRIES = 30;

export function ReviewList({
  clips,
  currentId,
  onSelect,
}: {
  clips: readonly ClipRecord[];
  currentId: string;
  onSelect: (id: string) => void;
}) {
  // The entries keep one callback, which always reaches the newest `onSelect`.
  const latestSelect = useRef(onSelect);
  latestSelect.current = onSelect;
  const select = useCallback((id: string) => latestSelect.current(id), []);
  // As in the queue: the first screenful at once, the rest and later changes in the background.
  const shown = useDeferredValue(clips, clips.slice(0, FIRST_DRAWN_ENTRIES));
  return (
    <div className="review-list" role="list" aria-label="Analyzed clips">
      {shown.map((clip) => (
        <ReviewListItem key={clip.id} clip={clip} current={clip.id === currentId} onSelect={select} />
      ))}
    </div>
  );
}
