import { formatCost } from "../cost";
import { MODEL_KEYS, MODEL_SHORT_NAMES, type AnalysisSettings } from "../storage";
import { countText } from "./clipText";

export interface QueueFooterProps {
  settings: AnalysisSettings;
  onSettingsChange: (settings: AnalysisSettings) => void;
  estimate: number;
  clipCount: number;
  doneCount: number;
  runInProgress: boolean;
  onOpenReview: () => void;
}

export function QueueFooter(props: QueueFooterProps) {
  const { settings, onSettingsChange, estimate, clipCount, doneCount, runInProgress, onOpenReview } = props;
  return (
    <footer className="screen-footer">
      <label className="provider-select">
        <span className="provider-dot" aria-hidden="true" />
        <span className="visually-hidden">AI provider</span>
        <select
          value={settings.provider}
          disabled={runInProgress}
          onChange={(event) => onSettingsChange({ ...settings, provider: event.target.value })}
        >
          {MODEL_KEYS.map((key) => (
            <option key={key} value={key}>
              {MODEL_SHORT_NAMES[key]}
            </option>
          ))}
        </select>
        <i className="ti ti-chevron-down" aria-hidden="true" />
      </label>
      <div className="footer-cost">
        Est. cost <span className="mono">{formatCost(estimate)}</span>
      </div>
      <div className="footer-progress">
        {clipCount > 0 && (
          <>
            <div
              className="progress"
              role="progressbar"
              aria-label="Batch progress"
              aria-valuemin={0}
              aria-valuemax={clipCount}
              aria-valuenow={doneCount}
            >
              <div style={{ width: `${(doneCount / clipCount) * 100}%` }} />
            </div>
            <span className="mono">
              {doneCount} / {clipCount}
            </span>
          </>
        )}
      </div>
      {doneCount > 0 && (
        <button type="button" className="btn btn-secondary" onClick={onOpenReview}>
          Review {countText(doneCount, "result")}
          <i className="ti ti-arrow-right" aria-hidden="true" />
        </button>
      )}
    </footer>
  );
}
