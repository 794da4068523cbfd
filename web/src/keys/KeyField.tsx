import { useState } from "react";
import { trimWhiteSpace, validateApiKey, type ProviderId } from "../commands";
import { KeyTestButton, type KeyTestStatus } from "./KeyTestButton";

export interface KeyFieldProps {
  id: string;
  label: string;
  placeholder: string;
  provider: ProviderId;
  saved: boolean;
  value: string;
  removed: boolean;
  onChange: (value: string) => void;
  onRemovedChange: (removed: boolean) => void;
}

export function KeyField({ id, label, placeholder, provider, saved, value, removed, onChange, onRemovedChange }: KeyFieldProps) {
  const [testStatus, setTestStatus] = useState<KeyTestStatus>("idle");
  const storedAndKept = saved && !removed;
  const testable = trimWhiteSpace(value) !== "" || storedAndKept;

  const runTest = () => {
    setTestStatus("testing");
    validateApiKey(provider, value).then(
      () => setTestStatus("valid"),
      () => setTestStatus("invalid"),
    );
  };

  return (
    <div className="field">
      <label className="field-label" htmlFor={id}>
        {label}
        {storedAndKept && value === "" && <span className="key-saved">Saved</span>}
      </label>
      <div className="key-row">
        <input
          id={id}
          className="input mono"
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={value}
          placeholder={storedAndKept ? "Saved in your keychain. Type a new key to replace it." : placeholder}
          onChange={(event) => {
            onChange(event.target.value);
            setTestStatus("idle");
          }}
        />
        <KeyTestButton status={testStatus} disabled={!testable || testStatus === "testing"} onClick={runTest} />
        {storedAndKept && value === "" && (
          <button
            type="button"
            className="btn btn-secondary key-remove"
            onClick={() => {
              onRemovedChange(true);
              setTestStatus("idle");
            }}
          >
            Remove
          </button>
        )}
      </div>
      {saved && removed && value === "" && (
        <p className="field-hint">
          Will be removed when you save.{" "}
          <button type="button" className="link-button" onClick={() => onRemovedChange(false)}>
            Undo
          </button>
        </p>
      )}
    </div>
  );
}
