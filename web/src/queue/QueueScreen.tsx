import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { DRAG_REGION } from "../ui/dragRegion";
import { appendClips, removeClip, updateClip, type FilesSetter } from "../ui/filesState";
import { openFilesDialog, probeVideo, subscribeDragDrop, type ApiKeyStatus } from "../commands";
import { estimateQueueCost } from "../cost";
import type { AnalysisSettings, ClipRecord, KeywordVocabulary } from "../storage";
import { AnalysisErrorDialog } from "./AnalysisErrorDialog";
import { runAnalysis } from "./analysisRun";
import { ClipTable } from "./ClipTable";
import { VIDEO_EXTENSIONS, clipsFromPaths } from "./clipPaths";
import { countText } from "./clipText";
import { DropZone } from "./DropZone";
import { QueueFooter } from "./QueueFooter";
import { isRunInProgress, useRunInProgress } from "./runState";

export interface QueueScreenProps {
  files: ClipRecord[];
  setFiles: FilesSetter;
  onOpenReview: () => void;
  apiKeys: ApiKeyStatus;
  /** The key flags once the start-up status call has answered; without it a run takes `apiKeys` as they are. */
  readApiKeys?: () => Promise<ApiKeyStatus>;
  settings: AnalysisSettings;
  onSettingsChange: (settings: AnalysisSettings) => void;
  vocabulary: KeywordVocabulary;
}

/**
 * Probes every given clip at once and merges each answer into the newest queue by id: an answer changes only
 * what it knows, and one for a clip removed meanwhile changes nothing. Failures leave the clip as it was.
 */
export function probeClips(clips: readonly ClipRecord[], setFiles: FilesSetter): void {
  for (const clip of clips) {
    probeVideo(clip.path).then(
      (info) => {
        if (info.durationSec === null && info.resolution === null) return;
        setFiles(
          updateClip(clip.id, (record) => ({
            ...record,
            durationSec: info.durationSec ?? record.durationSec,
            resolution: info.resolution ?? record.resolution,
          })),
        );
      },
      () => {},
    );
  }
}

/** Clips whose duration and frame size are both unknown; a failed probe is tried again at the next showing. */
export function unprobedClips(files: readonly ClipRecord[]): ClipRecord[] {
  return files.filter((clip) => clip.durationSec == null && clip.resolution == null);
}

/** The run button's "k of n": the clip under analysis counts as the next one after every finished clip. */
export function runPosition(files: readonly ClipRecord[]): number {
  const finished = files.filter((clip) => clip.status === "done" || clip.status === "error").length;
  return Math.min(finished + 1, files.length);
}

export function QueueScreen(props: QueueScreenProps) {
  const { files, setFiles, onOpenReview, apiKeys, readApiKeys, settings, onSettingsChange, vocabulary } = props;
  const runInProgress = useRunInProgress();
  const [highlight, setHighlight] = useState(false);
  const [errorClipId, setErrorClipId] = useState<string | null>(null);

  const addClipPaths = useCallback(
    (paths: readonly string[]) => {
      const added = clipsFromPaths(paths);
      if (added.length === 0) return;
      setFiles(appendClips(added));
      probeClips(added, setFiles);
    },
    [setFiles],
  );

  const chooseClips = useCallback(() => {
    openFilesDialog({ name: "Video", extensions: [...VIDEO_EXTENSIONS] }).then(addClipPaths, () => {});
  }, [addClipPaths]);

  // The shell's drop events cover the whole window; they are taken only while this screen is shown.
  const addRef = useRef(addClipPaths);
  addRef.current = addClipPaths;
  useEffect(() => {
    let shown = true;
    let unsubscribe: (() => void) | null = null;
    subscribeDragDrop((event) => {
      if (event.type === "enter" || event.type === "over") {
        setHighlight(true);
      } else if (event.type === "drop") {
        setHighlight(false);
        addRef.current(event.paths);
      } else {
        setHighlight(false);
      }
    }).then(
      (stop) => {
        if (shown) unsubscribe = stop;
        else stop();
      },
      () => {},
    );
    return () => {
      shown = false;
      unsubscribe?.();
    };
  }, []);

  // Once per showing; the guard keeps a development double mount from probing twice.
  const probedOnShow = useRef(false);
  const filesRef = useRef(files);
  filesRef.current = files;
  useEffect(() => {
    if (probedOnShow.current) return;
    probedOnShow.current = true;
    probeClips(unprobedClips(filesRef.current), setFiles);
  }, [setFiles]);

  const estimate = useMemo(() => estimateQueueCost(files, settings), [files, settings]);
  const clipCount = files.length;
  const doneCount = files.filter((clip) => clip.status === "done").length;
  const errorClip = errorClipId === null ? undefined : files.find((clip) => clip.id === errorClipId);

  const removeOne = useCallback(
    (id: string) => {
      if (!isRunInProgress()) setFiles(removeClip(id));
    },
    [setFiles],
  );

  const start = () => {
    void runAnalysis({ queue: files, settings, apiKeys: readApiKeys?.() ?? apiKeys, vocabulary, setFiles });
  };

  const requeueClip = (id: string) => {
    setFiles(
      updateClip(id, (record) => {
        const { errorMessage: _dropped, ...rest } = record;
        return { ...rest, status: "queued" };
      }),
    );
    setErrorClipId(null);
  };

  return (
    <section className="screen queue-screen">
      <header className="screen-header" {...DRAG_REGION}>
        <div className="screen-title" {...DRAG_REGION}>
          <h1>Queue</h1>
          {clipCount > 0 && <span className="screen-subtitle">{countText(clipCount, "clip")}</span>}
        </div>
        {clipCount > 0 && !runInProgress && (
          <button type="button" className="btn btn-ghost" onClick={() => setFiles([])}>
            Clear all
          </button>
        )}
        {clipCount > 0 && (
          <button type="button" className="btn btn-secondary" disabled={runInProgress} onClick={chooseClips}>
            <i className="ti ti-plus" aria-hidden="true" />
            Add clips
          </button>
        )}
        <button
          type="button"
          className="btn btn-primary"
          disabled={clipCount === 0 || runInProgress}
          onClick={start}
        >
          {runInProgress ? (
            <>
              <i className="ti ti-loader-2 spinning" aria-hidden="true" />
              Analyzing {runPosition(files)} of {clipCount}
            </>
          ) : (
            <>
              <i className="ti ti-player-play" aria-hidden="true" />
              Start analysis
            </>
          )}
        </button>
      </header>
      <DropZone
        empty={clipCount === 0}
        active={highlight}
        runInProgress={runInProgress}
        onHighlight={setHighlight}
        onChoose={chooseClips}
      />
      {clipCount > 0 && (
        <ClipTable
          files={files}
          runInProgress={runInProgress}
          onRemove={removeOne}
          onShowError={setErrorClipId}
        />
      )}
      <QueueFooter
        settings={settings}
        onSettingsChange={onSettingsChange}
        estimate={estimate}
        clipCount={clipCount}
        doneCount={doneCount}
        runInProgress={runInProgress}
        onOpenReview={onOpenReview}
      />
      {errorClip && (
        <AnalysisErrorDialog
          file={errorClip}
          onRetry={runInProgress ? undefined : () => requeueClip(errorClip.id)}
          onClose={() => setErrorClipId(null)}
        />
      )}
    </section>
  );
}
