import { useState } from "react";
import { deleteApiKey, errorText, saveApiKey, type ApiKeyStatus, type ProviderId } from "../commands";
import { DialogFrame } from "../ui/Dialog";
import { useFocusRestWhileRunning } from "../ui/focusHandOff";
import { KeyField } from "./KeyField";
import { KEY_PLACEHOLDERS } from "./keyPlaceholders";
import { planKeyRow, type WrittenKeys } from "./planKeySave";

const SAVE_FALLBACK = "Couldn't save the API key(s) to the keychain.";

export interface ApiKeysDialogProps {
  apiKeys: ApiKeyStatus;
  /** Gets the flags of the keys Save wrote only, so a key it left alone keeps the flag the root has by then. */
  onSave: (written: WrittenKeys) => void;
  onClose: () => void;
}

async function applyRow(
  provider: ProviderId,
  text: string,
  removed: boolean,
  stored: boolean | undefined,
): Promise<WrittenKeys> {
  const plan = planKeyRow(text, removed, stored);
  if (plan.action === "keep") return {};
  if (plan.action === "save") await saveApiKey(provider, plan.key);
  else await deleteApiKey(provider);
  return { [provider]: plan.flag };
}

export function ApiKeysDialog({ apiKeys, onSave, onClose }: ApiKeysDialogProps) {
  const [claudeText, setClaudeText] = useState("");
  const [openaiText, setOpenaiText] = useState("");
  const [claudeRemoved, setClaudeRemoved] = useState(false);
  const [openaiRemoved, setOpenaiRemoved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const restFocus = useFocusRestWhileRunning();

  const save = async (button: HTMLElement) => {
    restFocus(button);
    setSaving(true);
    setMessage(null);
    // Both rows start at once; a failing row does not stop the other. The first failure to arrive is shown.
    const failures: unknown[] = [];
    const [claude, openai] = await Promise.all(
      [
        applyRow("claude", claudeText, claudeRemoved, apiKeys.claude),
        applyRow("openai", openaiText, openaiRemoved, apiKeys.openai),
      ].map((row) =>
        row.catch((failure: unknown) => {
          failures.push(failure);
          return {};
        }),
      ),
    );
    if (failures.length === 0) onSave({ ...claude, ...openai });
    else setMessage(errorText(failures[0], SAVE_FALLBACK));
    setSaving(false);
  };

  return (
    <DialogFrame
      titleId="keys-title"
      title="API keys"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={saving}
            onClick={(event) => void save(event.currentTarget)}
          >
            {saving ? "Saving…" : "Save"}
          </button>
        </>
      }
    >
      <p className="dialog-intro">
        Quorvella calls Claude or OpenAI directly with your own key. Keys are stored in your system keychain and
        never sent anywhere else.
      </p>
      <KeyField
        id="keys-claude"
        label="Claude API key"
        placeholder={KEY_PLACEHOLDERS.claude}
        provider="claude"
        saved={apiKeys.claude === true}
        value={claudeText}
        removed={claudeRemoved}
        onChange={setClaudeText}
        onRemovedChange={setClaudeRemoved}
      />
      <KeyField
        id="keys-openai"
        label="OpenAI API key"
        placeholder={KEY_PLACEHOLDERS.openai}
        provider="openai"
        saved={apiKeys.openai === true}
        value={openaiText}
        removed={openaiRemoved}
        onChange={setOpenaiText}
        onRemovedChange={setOpenaiRemoved}
      />
      {message !== null && <div className="notice notice-error">{message}</div>}
    </DialogFrame>
  );
}
