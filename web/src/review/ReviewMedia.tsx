import { folderText, formatDuration, formatResolution } from "../queue";
import type { ClipRecord } from "../storage";
import { Thumbnail, defaultThumbnailTime } from "../thumbnail";
import { stripTimes } from "./reviewState";

export function ReviewMedia({
  clip,
  chosenFrame,
  onChooseFrame,
  onReport,
}: {
  clip: ClipRecord;
  chosenFrame: number | null;
  onChooseFrame: (index: number | null) => void;
  onReport: () => void;
}) {
  const times = stripTimes(clip.durationSec);
  const previewTime =
    times !== null && chosenFrame !== null ? times[chosenFrame] : defaultThumbnailTime(clip.durationSec);

  return (
    <div className="review-media">
      {/* One view per clip: a view that is asked for no frame keeps showing its last one. */}
      <Thumbnail key={clip.id} className="review-preview" path={clip.path} atSec={previewTime} decodeWidth={640}>
        {clip.durationSec !== null && (
          <span className="review-preview-badge mono">{formatDuration(clip.durationSec)}</span>
        )}
      </Thumbnail>
      {times !== null && (
        <div className="review-strip">
          {times.map((time, index) => (
            <button
              key={`${clip.id}-${index}`}
              type="button"
              className="review-strip-frame"
              aria-label={`Preview frame at ${formatDuration(time)}`}
              aria-pressed={chosenFrame === index}
              onClick={() => onChooseFrame(chosenFrame === index ? null : index)}
            >
              <Thumbnail path={clip.path} atSec={time} decodeWidth={160} />
            </button>
          ))}
        </div>
      )}
      <dl className="review-facts">
        <div>
          <dt>Folder</dt>
          <dd className="mono" title={clip.path}>
            {folderText(clip.path)}
          </dd>
        </div>
        <div>
          <dt>Duration</dt>
          <dd className="mono">{formatDuration(clip.durationSec)}</dd>
        </div>
        <div>
          <dt>Resolution</dt>
          <dd className="mono">{formatResolution(clip.resolution)}</dd>
        </div>
      </dl>
      <button type="button" className="btn btn-ghost review-report" onClick={onReport}>
        <i className="ti ti-flag" aria-hidden="true" />
        Report an issue
      </button>
    </div>
  );
}
