import type { KeyboardEvent } from "react";
import { KeywordChips } from "../ui/KeywordChips";
import type { ClipRecord } from "../storage";
import { keywordCountText } from "./reviewState";

export function ReviewFields({
  clip,
  targetKeywordCount,
  newKeyword,
  onNewKeywordChange,
  onChange,
  onAddKeyword,
  onRemoveKeyword,
}: {
  clip: ClipRecord;
  targetKeywordCount: number;
  newKeyword: string;
  onNewKeywordChange: (text: string) => void;
  onChange: (fields: Partial<Pick<ClipRecord, "title" | "description" | "location">>) => void;
  onAddKeyword: () => void;
  onRemoveKeyword: (keyword: string) => void;
}) {
  const keywords = clip.keywords ?? [];

  // Ctrl or Cmd with Enter is left to the screen, which approves.
  const onAddKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    onAddKeyword();
  };

  return (
    <div className="review-fields">
      <div className="field">
        <label className="field-label" htmlFor="review-title">
          Title
        </label>
        <input
          id="review-title"
          className="input input-lg"
          value={clip.title ?? ""}
          onChange={(event) => onChange({ title: event.target.value })}
        />
      </div>
      <div className="field">
        <label className="field-label" htmlFor="review-description">
          Description
        </label>
        <textarea
          id="review-description"
          className="textarea"
          rows={3}
          value={clip.description ?? ""}
          onChange={(event) => onChange({ description: event.target.value })}
        />
      </div>
      <div className="field">
        <label className="field-label" htmlFor="review-location">
          Location
        </label>
        <div className="input-with-icon">
          <i className="ti ti-map-pin" aria-hidden="true" />
          <input
            id="review-location"
            className="input"
            placeholder="City, state, country or lat/long"
            value={clip.location ?? ""}
            onChange={(event) => onChange({ location: event.target.value })}
          />
        </div>
      </div>
      <div className="field">
        <div className="field-label-row">
          <span className="field-label">Keywords</span>
          <span className="mono field-count">{keywordCountText(keywords.length, targetKeywordCount)}</span>
        </div>
        <KeywordChips
          keywords={keywords}
          chipClassName="keyword-chip"
          typed={newKeyword}
          onTypedChange={onNewKeywordChange}
          onInputKeyDown={onAddKeyDown}
          onRemove={onRemoveKeyword}
        />
      </div>
    </div>
  );
}
