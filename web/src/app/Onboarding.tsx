import { useState } from "react";
import {
  deleteApiKey,
  errorText,
  PROVIDER_IDS,
  saveApiKey,
  trimWhiteSpace,
  validateApiKey,
  type ApiKeyStatus,
  type ProviderId,
} from "../commands";
import { KEY_PLACEHOLDERS } from "../keys";
import { AppMark } from "./AppMark";
import { DRAG_REGION } from "../ui/dragRegion";
import { FOCUS_REST, useFocusRestWhileRunning } from "../ui/focusHandOff";

type FieldStatus = "idle" | "testing" | "valid" | "invalid";

interface FieldState {
  value: string;
  status: FieldStatus;
  error: string | null;
}

const EMPTY_FIELD: FieldState = { value: "", status: "idle", error: null };
const FIELD_TEXT: Record<ProviderId, { label: string; id: string }> = {
  claude: { label: "Claude API key", id: "onboarding-claude" },
  openai: { label: "OpenAI API key", id: "onboarding-openai" },
};

const STATUS_ICONS: Record<Exclude<FieldStatus, "idle">, { className: string; label: string }> = {
  testing: { className: "ti ti-loader-2 onboarding-status spinning", label: "Verifying" },
  valid: { className: "ti ti-circle-check onboarding-status valid", label: "Verified" },
  invalid: { className: "ti ti-circle-x onboarding-status invalid", label: "Couldn't verify" },
};

export function KeyStatusIcon({ status }: { status: FieldStatus }) {
  if (status === "idle") return null;
  const { className, label } = STATUS_ICONS[status];
  return <i className={className} role="img" aria-label={label} />;
}

/** A field's check: an empty field passes without a call. */
async function checkField(provider: ProviderId, field: FieldState): Promise<FieldState> {
  if (trimWhiteSpace(field.value) === "") return { value: field.value, status: "idle", error: null };
  try {
    await validateApiKey(provider, field.value);
    return { value: field.value, status: "valid", error: null };
  } catch (failure) {
    return { value: field.value, status: "invalid", error: errorText(failure, "Couldn't verify this key.") };
  }
}

export function OnboardingPage({ onComplete }: { onComplete: (flags: ApiKeyStatus) => void }) {
  const [step, setStep] = useState<"welcome" | "keys">("welcome");
  const [fields, setFields] = useState<Record<ProviderId, FieldState>>({ claude: EMPTY_FIELD, openai: EMPTY_FIELD });
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const restFocus = useFocusRestWhileRunning();

  const skip = () => onComplete({});

  const verifyAndContinue = async (button: HTMLElement) => {
    setMessage(null);
    const pressed = fields;
    const filled = (provider: ProviderId) => trimWhiteSpace(pressed[provider].value) !== "";
    if (!filled("claude") && !filled("openai")) {
      setMessage("Add at least one key, or skip setup for now.");
      return;
    }
    restFocus(button);
    setBusy(true);
    setFields((current) => {
      const next = { ...current };
      for (const provider of PROVIDER_IDS) {
        next[provider] = filled(provider)
          ? { value: pressed[provider].value, status: "testing", error: null }
          : { value: pressed[provider].value, status: "idle", error: null };
      }
      return next;
    });
    const checks = PROVIDER_IDS.map((provider) =>
      checkField(provider, pressed[provider]).then((state) => {
        setFields((current) => ({ ...current, [provider]: state }));
        return state;
      }),
    );
    const results = await Promise.all(checks);
    if (results.some((state) => state.status === "invalid")) {
      setMessage("One of these keys didn't verify — fix it above, or remove it to continue with just the other.");
      setBusy(false);
      return;
    }
    const stores = PROVIDER_IDS.map((provider) =>
      filled(provider)
        ? saveApiKey(provider, trimWhiteSpace(pressed[provider].value))
        : deleteApiKey(provider),
    );
    const outcomes = await Promise.allSettled(stores);
    const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === "rejected");
    if (failed) {
      setMessage(errorText(failed.reason, "Couldn't save these keys to your keychain."));
      setBusy(false);
      return;
    }
    onComplete({ claude: filled("claude"), openai: filled("openai") });
  };

  const typeInto = (provider: ProviderId, value: string) =>
    setFields((current) => ({ ...current, [provider]: { value, status: "idle", error: null } }));

  return (
    <div className="onboarding" {...DRAG_REGION}>
      <div className="onboarding-panel" {...FOCUS_REST}>
        {step === "welcome" ? (
          <>
            <div className="onboarding-hero">
              <AppMark size={56} className="onboarding-mark" />
              <h1 className="onboarding-title">Stock-ready metadata for every clip.</h1>
              <p className="onboarding-lede">
                Quorvella writes titles, descriptions, keywords and locations for your footage, using your own
                Claude or OpenAI key.
              </p>
            </div>
            <ol className="onboarding-steps">
              <li>
                <span className="mono onboarding-step-num">01</span>
                <span>
                  <strong>Add an API key.</strong> Stored in your system keychain.
                </span>
              </li>
              <li>
                <span className="mono onboarding-step-num">02</span>
                <span>
                  <strong>Drop in your clips.</strong> Frames are sampled locally with ffmpeg.
                </span>
              </li>
              <li>
                <span className="mono onboarding-step-num">03</span>
                <span>
                  <strong>Review and export.</strong> CSV or Excel, ready for upload.
                </span>
              </li>
            </ol>
            <div className="onboarding-actions">
              <button type="button" className="btn btn-primary btn-lg" onClick={() => setStep("keys")}>
                Get started
                <i className="ti ti-arrow-right" aria-hidden="true" />
              </button>
              <button type="button" className="btn btn-ghost btn-lg" onClick={skip}>
                Skip for now
              </button>
            </div>
            <p className="onboarding-privacy">
              <i className="ti ti-lock" aria-hidden="true" />
              Your videos stay on this computer. Only sampled frames go directly to the AI provider you choose.
              Nothing is sent to us.
            </p>
          </>
        ) : (
          <>
            <div className="onboarding-hero">
              <button type="button" className="btn btn-ghost onboarding-back" onClick={() => setStep("welcome")}>
                <i className="ti ti-arrow-left" aria-hidden="true" />
                Back
              </button>
              <h1 className="onboarding-title">Add an API key</h1>
              <p className="onboarding-lede">
                You'll need at least one to analyze clips. Keys are saved to your system keychain — not to this
                app, and not to us.
              </p>
            </div>
            <div className="onboarding-fields">
              {PROVIDER_IDS.map((provider) => {
                const field = fields[provider];
                const { id, label } = FIELD_TEXT[provider];
                return (
                  <div className="field" key={provider}>
                    <label className="field-label" htmlFor={id}>
                      {label}
                    </label>
                    <div className="onboarding-field-row">
                      <input
                        id={id}
                        className="input mono"
                        type="password"
                        autoComplete="off"
                        spellCheck={false}
                        placeholder={KEY_PLACEHOLDERS[provider]}
                        value={field.value}
                        onChange={(event) => typeInto(provider, event.target.value)}
                      />
                      <KeyStatusIcon status={field.status} />
                    </div>
                    {field.status === "invalid" && field.error !== null && (
                      <div className="onboarding-field-error">{field.error}</div>
                    )}
                  </div>
                );
              })}
            </div>
            {message !== null && <div className="notice notice-error">{message}</div>}
            <div className="onboarding-actions">
              <button
                type="button"
                className="btn btn-primary btn-lg"
                disabled={busy}
                onClick={(event) => void verifyAndContinue(event.currentTarget)}
              >
                {busy ? "Verifying…" : "Verify & continue"}
              </button>
              <button type="button" className="btn btn-ghost btn-lg" disabled={busy} onClick={skip}>
                Skip for now
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
