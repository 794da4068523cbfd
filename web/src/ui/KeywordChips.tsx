import { useRef, type KeyboardEvent } from "react";
import { controlAtPlace, useFocusHandOff } from "./focusHandOff";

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
  const list = useRef<HTMLDivElement>(null);
  const handOffFocus = useFocusHandOff();

  const remove = (button: HTMLElement, index: number, keyword: string) => {
    // Every chip with this text goes; the focus moves to the chip that took this one's place, else the last chip
    // left, else the add field.
    const place = keywords.slice(0, index).filter((entry) => entry !== keyword).length;
    handOffFocus(
      button,
      () => controlAtPlace(list.current, ".chip-remove", place) ?? list.current?.querySelector("input"),
    );
    onRemove(keyword);
  };

  return (
    <div className="chip-list" ref={list}>
      {keywords.map((keyword, index) => (
        <span key={`${index}:${keyword}`} className={`chip ${chipClassName}`}>
          {keyword}
          <button
            type="button"
            className="chip-remove"
            aria-label={`Remove keyword ${keyword}`}
            onClick={(event) => remove(event.currentTarget, index, keyword)}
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
