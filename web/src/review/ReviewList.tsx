import type { ClipRecord } from "../storage";
import { Thumbnail, defaultThumbnailTime } from "../thumbnail";

export function ReviewList({
  clips,
  currentId,
  onSelect,
}: {
  clips: readonly ClipRecord[];
  currentId: string;
  onSelect: (id: string) => void;
}) {
  return (
    <div className="review-list" role="list" aria-label="Analyzed clips">
      {clips.map((clip) => (
        <button
          key={clip.id}
          type="button"
          role="listitem"
          className="review-list-item"
          aria-current={clip.id === currentId ? "true" : undefined}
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
      ))}
    </div>
  );
}
