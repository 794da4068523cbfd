import { useCallback, useEffect, useRef, useState } from "react";
import { fetchApiKeyStatus, type ApiKeyStatus } from "../commands";
import { ExportDialog } from "../export/ExportDialog";
import { HistoryDialog } from "../history/HistoryDialog";
import { ApiKeysDialog, type WrittenKeys } from "../keys";
import { QueueScreen } from "../queue/QueueScreen";
import { ReviewScreen } from "../review/ReviewScreen";
import { SettingsDialog } from "../settings";
import {
  isOnboardingComplete,
  loadHistory,
  loadQueue,
  loadSettings,
  loadUsageLog,
  loadVocabulary,
  markOnboardingComplete,
  saveQueue,
  saveSettings,
  saveVocabulary,
  type AnalysisSettings,
  type ClipRecord,
  type HistoryBatch,
  type KeywordVocabulary,
  type UsageEntry,
} from "../storage";
import { UsageDialog } from "../usage/UsageDialog";
import { VocabularyDialog } from "../vocabulary";
import { reviewPendingCount } from "../ui/filesState";
import { OnboardingPage } from "./Onboarding";
import { Sidebar, type Screen } from "./Sidebar";
import { useFirstKeyStatus } from "./firstKeyStatus";
import {
  INITIAL_KEY_FLAGS,
  afterKeyWrite,
  decideOnboarding,
  flagsAfterStatusAnswer,
  type KeyFlagsState,
} from "./startup";

type RootDialog = "export" | "apiKeys" | "settings" | "vocabulary" | "usage" | "history";

export function AppRoot() {
  const [files, setFiles] = useState<ClipRecord[]>(loadQueue);
  const [screen, setScreen] = useState<Screen>("queue");
  const [apiKeys, setApiKeys] = useState<ApiKeyStatus>({});
  const [settings, setSettingsState] = useState<AnalysisSettings>(loadSettings);
  const [vocabulary, setVocabulary] = useState<KeywordVocabulary>(loadVocabulary);
  const [showOnboarding, setShowOnboarding] = useState(false);
  const [open, setOpen] = useState<Record<RootDialog, boolean>>({
    export: false,
    apiKeys: false,
    settings: false,
    vocabulary: false,
    usage: false,
    history: false,
  });
  const [reExportFiles, setReExportFiles] = useState<ClipRecord[] | null>(null);
  const [usageEntries, setUsageEntries] = useState<UsageEntry[]>([]);
  const [historyBatches, setHistoryBatches] = useState<HistoryBatch[]>([]);
  const { readApiKeys, markStatusKnown } = useFirstKeyStatus(apiKeys);
  // What a late status answer is checked against; kept outside state, as the answer is read outside any render.
  const keyFlags = useRef<KeyFlagsState>(INITIAL_KEY_FLAGS);
  const applyWrittenKeys = useCallback((written: WrittenKeys) => {
    keyFlags.current = afterKeyWrite(keyFlags.current, written);
    setApiKeys(keyFlags.current.flags);
  }, []);

  // Also runs after the first render, so the queue as the load repaired it is stored again.
  useEffect(() => {
    saveQueue(files);
  }, [files]);

  useEffect(() => {
    let current = true;
    const writesAtCall = keyFlags.current.writes;
    const decide = (answer: ApiKeyStatus | null) => {
      if (!current) return;
      const status = answer === null ? null : flagsAfterStatusAnswer(answer, writesAtCall, keyFlags.current);
      if (status !== null) {
        keyFlags.current = { ...keyFlags.current, flags: status };
        setApiKeys(status);
      }
      markStatusKnown();
      const decision = decideOnboarding(isOnboardingComplete(), status);
      if (decision === "mark-complete") markOnboardingComplete();
      else if (decision === "show-onboarding") setShowOnboarding(true);
    };
    fetchApiKeyStatus().then(
      (status) => decide(status ?? {}),
      () => decide(null),
    );
    return () => {
      current = false;
    };
  }, [markStatusKnown]);

  const setDialog = useCallback((dialog: RootDialog, value: boolean) => {
    setOpen((current) => ({ ...current, [dialog]: value }));
  }, []);
  const closers = {
    apiKeys: useCallback(() => setDialog("apiKeys", false), [setDialog]),
    settings: useCallback(() => setDialog("settings", false), [setDialog]),
    vocabulary: useCallback(() => setDialog("vocabulary", false), [setDialog]),
    usage: useCallback(() => setDialog("usage", false), [setDialog]),
    history: useCallback(() => setDialog("history", false), [setDialog]),
    export: useCallback(() => {
      setDialog("export", false);
      setReExportFiles(null);
    }, [setDialog]),
  };

  const changeSettings = useCallback((next: AnalysisSettings) => {
    setSettingsState(next);
    saveSettings(next);
  }, []);

  const completeOnboarding = useCallback(
    (flags: ApiKeyStatus) => {
      applyWrittenKeys(flags);
      markOnboardingComplete();
      setShowOnboarding(false);
    },
    [applyWrittenKeys],
  );

  if (showOnboarding) {
    return (
      <main className="app-shell">
        <OnboardingPage onComplete={completeOnboarding} />
      </main>
    );
  }

  const exportShown = open.export || reExportFiles !== null;

  return (
    <div className="app-shell">
      <Sidebar
        screen={screen}
        onNavigate={setScreen}
        queueCount={files.length}
        reviewPendingCount={reviewPendingCount(files)}
        onOpenHistory={() => {
          setHistoryBatches(loadHistory());
          setDialog("history", true);
        }}
        onOpenUsageLog={() => {
          setUsageEntries(loadUsageLog());
          setDialog("usage", true);
        }}
        onOpenVocabulary={() => setDialog("vocabulary", true)}
        onOpenApiKeys={() => setDialog("apiKeys", true)}
        onOpenSettings={() => setDialog("settings", true)}
      />
      <main className="app-main">
        {screen === "queue" ? (
          <QueueScreen
            files={files}
            setFiles={setFiles}
            onOpenReview={() => setScreen("review")}
            apiKeys={apiKeys}
            readApiKeys={readApiKeys}
            settings={settings}
            onSettingsChange={changeSettings}
            vocabulary={vocabulary}
          />
        ) : (
          <ReviewScreen
            files={files}
            setFiles={setFiles}
            onExport={() => setDialog("export", true)}
            targetKeywordCount={settings.targetKeywordCount}
          />
        )}
      </main>
      {exportShown && <ExportDialog files={reExportFiles ?? files} onClose={closers.export} />}
      {open.apiKeys && (
        <ApiKeysDialog
          apiKeys={apiKeys}
          onSave={(written) => {
            applyWrittenKeys(written);
            setDialog("apiKeys", false);
          }}
          onClose={closers.apiKeys}
        />
      )}
      {open.settings && (
        <SettingsDialog
          settings={settings}
          onSave={(next) => {
            changeSettings(next);
            setDialog("settings", false);
          }}
          onClose={closers.settings}
        />
      )}
      {open.vocabulary && (
        <VocabularyDialog
          vocabulary={vocabulary}
          onSave={(next) => {
            setVocabulary(next);
            saveVocabulary(next);
            setDialog("vocabulary", false);
          }}
          onClose={closers.vocabulary}
        />
      )}
      {open.usage && (
        <UsageDialog entries={usageEntries} onClose={closers.usage} onCleared={() => setUsageEntries([])} />
      )}
      {open.history && (
        <HistoryDialog
          entries={historyBatches}
          onClose={closers.history}
          onReExport={(batch) => {
            setReExportFiles(batch.files);
            setDialog("history", false);
          }}
          onDeleted={(id) => setHistoryBatches((current) => current.filter((batch) => batch.id !== id))}
          onCleared={() => setHistoryBatches([])}
        />
      )}
    </div>
  );
}
