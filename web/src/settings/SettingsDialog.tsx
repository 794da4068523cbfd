import { useRef, useState, type RefObject } from "react";
import { DialogFrame } from "../ui/Dialog";
import { appVersion } from "../ui/appInfo";
import { MODEL_KEYS, MODEL_LONG_NAMES, isModelKey, type AnalysisSettings } from "../storage";
import { readBounded } from "./readBounded";

const KEYWORDS = { low: 5, high: 40 };
const INTERVAL = { low: 1, high: 30 };

export interface SettingsDialogProps {
  settings: AnalysisSettings;
  onSave: (settings: AnalysisSettings) => void;
  onClose: () => void;
}

/**
 * The text a number field holds for saving. A browser reports a text that is no number (such as "1e") as an
 * empty value, which would read as 0; the field's own flag tells the two apart.
 */
function fieldText(input: RefObject<HTMLInputElement | null>, text: string): string | null {
  return input.current?.validity.badInput ? null : text;
}

export function SettingsDialog({ settings, onSave, onClose }: SettingsDialogProps) {
  // A key from edited storage that the list does not offer would show one model and save another.
  const [model, setModel] = useState<string>(isModelKey(settings.provider) ? settings.provider : MODEL_KEYS[0]);
  const [keywordText, setKeywordText] = useState(String(settings.targetKeywordCount));
  const [intervalText, setIntervalText] = useState(String(settings.frameSampleSeconds));
  const keywordInput = useRef<HTMLInputElement>(null);
  const intervalInput = useRef<HTMLInputElement>(null);

  const save = () =>
    onSave({
      provider: model,
      targetKeywordCount: readBounded(
        fieldText(keywordInput, keywordText),
        KEYWORDS.low,
        KEYWORDS.high,
        settings.targetKeywordCount,
      ),
      frameSampleSeconds: readBounded(
        fieldText(intervalInput, intervalText),
        INTERVAL.low,
        INTERVAL.high,
        settings.frameSampleSeconds,
      ),
    });

  return (
    <DialogFrame
      titleId="settings-title"
      title="Analysis settings"
      onClose={onClose}
      footer={
        <>
          <span className="settings-version">Quorvella {appVersion}</span>
          <span className="spacer" />
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn-primary" onClick={save}>
            Save
          </button>
        </>
      }
    >
      <div className="field">
        <label className="field-label" htmlFor="settings-provider">
          AI provider
        </label>
        <select id="settings-provider" className="select" value={model} onChange={(e) => setModel(e.target.value)}>
          {MODEL_KEYS.map((key) => (
            <option key={key} value={key}>
              {MODEL_LONG_NAMES[key]}
            </option>
          ))}
        </select>
      </div>
      <div className="settings-row">
        <div className="field">
          <label className="field-label" htmlFor="settings-keywords">
            Target keyword count
          </label>
          <input
            id="settings-keywords"
            ref={keywordInput}
            className="input"
            type="number"
            min={KEYWORDS.low}
            max={KEYWORDS.high}
            value={keywordText}
            onChange={(e) => setKeywordText(e.target.value)}
          />
          <span className="field-hint">
            Keywords to ask for per clip ({KEYWORDS.low}–{KEYWORDS.high}).
          </span>
        </div>
        <div className="field">
          <label className="field-label" htmlFor="settings-interval">
            Frame interval (seconds)
          </label>
          <input
            id="settings-interval"
            ref={intervalInput}
            className="input"
            type="number"
            min={INTERVAL.low}
            max={INTERVAL.high}
            value={intervalText}
            onChange={(e) => setIntervalText(e.target.value)}
          />
          <span className="field-hint">Lower means more detail but higher cost.</span>
        </div>
      </div>
    </DialogFrame>
  );
}
