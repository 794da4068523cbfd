import type { KeyboardEvent } from "react";

export interface KeywordChipsProps {
  keywords: string[];
  /** The chip's own class beside "chip", e.g. "keyword-chip". */
  chipClassName: string;
  typed: string;
  onTypedChange: (text: string) => void;
  onInputKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
  onRemove: (keyword: string) => void;
}

/** A list of removable keyword chips ending in a field that adds one. */
export function KeywordChips({
  keywords,
  chipClassName,
  typed,
  onTypedChange,
  onInputKeyDown,
  onRemove,
}: KeywordChipsProps) {
  return (
    <div className="chip-list">
      {keywords.map((keyword, index) => (
        <span key={`${index}:${keyword}`} className={`chip ${chipClassName}`}>
          {keyword}
          <button
            type="button"
            className="chip-remove"
            aria-label={`Remove keyword ${keyword}`}
            onClick={() => onRemove(keyword)}
          >
            <i className="ti ti-x" aria-hidden="true" />
          </button>
        </span>
      ))}
      <span className="chip chip-add">
        <i className="ti ti-plus" aria-hidden="true" />
        <input
          placeholder="Add keyword"
          aria-label="Add keyword"
          value={typed}
          onChange={(event) => onTypedChange(event.target.value)}
          onKeyDown={onInputKeyDown}
        />
      </span>
    </div>
  );
}
