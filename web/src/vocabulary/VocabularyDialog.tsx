import { useState, type KeyboardEvent } from "react";
import { DialogFrame } from "../ui/Dialog";
import { KeywordChips } from "../ui/KeywordChips";
import { trimWhiteSpace } from "../commands";
import type { KeywordVocabulary } from "../storage";
import { addKeyword, removeKeyword } from "./editKeywords";

export interface VocabularyDialogProps {
  vocabulary: KeywordVocabulary;
  onSave: (vocabulary: KeywordVocabulary) => void;
  onClose: () => void;
}

const STYLE_PLACEHOLDER =
  'Optional guidance, e.g. "avoid camera jargon", "write in British English", "mention time of day if visible".';

export function VocabularyDialog({ vocabulary, onSave, onClose }: VocabularyDialogProps) {
  const [keywords, setKeywords] = useState(vocabulary.preferredKeywords);
  const [typed, setTyped] = useState("");
  const [styleNotes, setStyleNotes] = useState(vocabulary.styleNotes);

  const onKeywordKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const next = addKeyword(keywords, typed);
    setKeywords(next.keywords);
    if (next.clearInput) setTyped("");
  };

  return (
    <DialogFrame
      titleId="vocab-title"
      title="Keyword vocabulary"
      width="dialog-medium"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => onSave({ preferredKeywords: keywords, styleNotes: trimWhiteSpace(styleNotes) })}
          >
            Save
          </button>
        </>
      }
    >
      <p className="dialog-intro">
        Preferred terms are suggested to the model for every analysis. They're used verbatim when they fit, without
        ruling out other relevant keywords.
      </p>
      <div className="field">
        <span className="field-label">Preferred keywords</span>
        <KeywordChips
          keywords={keywords}
          chipClassName="vocab-keyword-chip"
          typed={typed}
          onTypedChange={setTyped}
          onInputKeyDown={onKeywordKeyDown}
          onRemove={(keyword) => setKeywords((current) => removeKeyword(current, keyword))}
        />
        {keywords.length === 0 && (
          <span className="field-hint">No preferred keywords yet — the model will choose its own terms freely.</span>
        )}
      </div>
      <div className="field">
        <label className="field-label" htmlFor="vocab-style">
          Style notes
        </label>
        <textarea
          id="vocab-style"
          className="textarea"
          rows={4}
          placeholder={STYLE_PLACEHOLDER}
          value={styleNotes}
          onChange={(event) => setStyleNotes(event.target.value)}
        />
      </div>
    </DialogFrame>
  );
}
