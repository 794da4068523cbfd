export type KeyTestStatus = "idle" | "testing" | "valid" | "invalid";

const CONTENT: Record<KeyTestStatus, { icon?: string; text: string }> = {
  idle: { text: "Test" },
  testing: { icon: "ti ti-loader-2 spinning", text: "Testing…" },
  valid: { icon: "ti ti-circle-check", text: "Verified" },
  invalid: { icon: "ti ti-circle-x", text: "Failed" },
};

export function KeyTestButton({
  status,
  disabled,
  onClick,
}: {
  status: KeyTestStatus;
  disabled: boolean;
  onClick: (button: HTMLElement) => void;
}) {
  const { icon, text } = CONTENT[status];
  const stateClass = status === "valid" ? " key-test-valid" : status === "invalid" ? " key-test-invalid" : "";
  return (
    <button
      type="button"
      className={`btn btn-secondary key-test${stateClass}`}
      disabled={disabled}
      onClick={(event) => onClick(event.currentTarget)}
    >
      {icon && <i className={icon} aria-hidden="true" />}
      {text}
    </button>
  );
}
