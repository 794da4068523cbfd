import { useRef, useState } from "react";
import { trimWhiteSpace, validateApiKey, type ProviderId } from "../commands";
import { useFocusHandOff, useFocusRestWhileRunning } from "../ui/focusHandOff";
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
  // Counts changes of what a test would check; a result answers only the test started at the same count.
  const testedVersion = useRef(0);
  const storedAndKept = saved && !removed;
  const testable = trimWhiteSpace(value) !== "" || storedAndKept;
  const handOffFocus = useFocusHandOff();
  const restFocus = useFocusRestWhileRunning();
  const row = useRef<HTMLDivElement>(null);
  // Remove and Undo take each other's place.
  const removeOrUndo = () => row.current?.querySelector<HTMLElement>(".key-remove, .link-button");

  const resetTest = () => {
    testedVersion.current += 1;
    setTestStatus("idle");
  };

  const runTest = (button: HTMLElement) => {
    restFocus(button);
    testedVersion.current += 1;
    const version = testedVersion.current;
    const settle = (status: KeyTestStatus) => () => {
      if (testedVersion.current === version) setTestStatus(status);
    };
    setTestStatus("testing");
    validateApiKey(provider, value).then(settle("valid"), settle("invalid"));
  };

  return (
    <div className="field" ref={row}>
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
            resetTest();
          }}
        />
        <KeyTestButton status={testStatus} disabled={!testable || testStatus === "testing"} onClick={runTest} />
        {storedAndKept && value === "" && (
          <button
            type="button"
            className="btn btn-secondary key-remove"
            onClick={(event) => {
              handOffFocus(event.currentTarget, removeOrUndo);
              onRemovedChange(true);
              resetTest();
            }}
          >
            Remove
          </button>
        )}
      </div>
      {saved && removed && value === "" && (
        <p className="field-hint">
          Will be removed when you save.{" "}
          <button
            type="button"
            className="link-button"
            onClick={(event) => {
              handOffFocus(event.currentTarget, removeOrUndo);
              onRemovedChange(false);
            }}
          >
            Undo
          </button>
        </p>
      )}
    </div>
  );
}
