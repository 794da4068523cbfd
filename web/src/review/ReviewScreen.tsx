import { useEffect, useState } from "react";
import { DRAG_REGION } from "../ui/dragRegion";
import { useFocusHandOff } from "../ui/focusHandOff";
import { updateClip, type FilesSetter } from "../ui/filesState";
import { trimWhiteSpace } from "../commands";
import { ReportDialog, reportModelName } from "../report";
import type { ClipRecord } from "../storage";
import { ReviewFields } from "./ReviewFields";
import { ReviewList } from "./ReviewList";
import { ReviewMedia } from "./ReviewMedia";
import { currentIndexOf, doneClips, nextToReview } from "./reviewState";

export interface ReviewScreenProps {
  files: ClipRecord[];
  setFiles: FilesSetter;
  onExport: () => void;
  targetKeywordCount: number;
}

function approveKeyText(): string {
  return navigator.userAgent.includes("Mac") ? "⌘" : "Ctrl";
}

export function ReviewScreen({ files, setFiles, onExport, targetKeywordCount }: ReviewScreenProps) {
  const done = doneClips(files);
  const [selectedId, setSelectedId] = useState<string | null>(() => done[0]?.id ?? null);
  const [newKeyword, setNewKeyword] = useState("");
  const [chosenFrame, setChosenFrame] = useState<number | null>(null);
  const [reportOpen, setReportOpen] = useState(false);
  const handOffFocus = useFocusHandOff();

  const currentIndex = currentIndexOf(done, selectedId);
  const current = currentIndex >= 0 ? done[currentIndex] : null;

  const selectClip = (id: string) => {
    setSelectedId(id);
    setChosenFrame(null);
    setNewKeyword("");
  };

  /** Merges fields into the current clip's record in the newest queue, worked out from that record. */
  const changeCurrentClip = (change: (clip: ClipRecord) => Partial<ClipRecord>) => {
    if (!current) return;
    setFiles(updateClip(current.id, (clip) => ({ ...clip, ...change(clip) })));
  };

  const toggleApproval = () => {
    if (!current) return;
    if (current.reviewed === true) {
      changeCurrentClip(() => ({ reviewed: false }));
      return;
    }
    changeCurrentClip(() => ({ reviewed: true }));
    const next = nextToReview(done, currentIndex);
    if (next) selectClip(next.id);
  };

  const addKeyword = () => {
    if (!current) return;
    const keyword = trimWhiteSpace(newKeyword);
    if (keyword === "") return;
    changeCurrentClip((clip) => {
      const keywords = clip.keywords ?? [];
      return keywords.includes(keyword) ? {} : { keywords: [...keywords, keyword] };
    });
    setNewKeyword("");
  };

  const removeKeyword = (keyword: string) =>
    changeCurrentClip((clip) => ({ keywords: (clip.keywords ?? []).filter((k) => k !== keyword) }));

  const stepClip = (step: -1 | 1) => {
    const target = done[currentIndex + step];
    if (current && target) selectClip(target.id);
  };

  // Registered again after every render so that it always acts on what is shown; any open dialog turns it off.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (document.querySelector(".dialog-overlay")) return;
      if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      toggleApproval();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  });

  if (!current) {
    return (
      <section className="screen review-screen">
        <header className="screen-header" {...DRAG_REGION}>
          <div className="screen-title" {...DRAG_REGION}>
            <h1>Review</h1>
          </div>
        </header>
        <div className="review-empty">
          <i className="ti ti-square-check" aria-hidden="true" />
          <p>Nothing to review yet — run an analysis from the Queue first.</p>
        </div>
      </section>
    );
  }

  const approvedCount = done.filter((clip) => clip.reviewed === true).length;
  const approved = current.reviewed === true;

  return (
    <section className="screen review-screen">
      <header className="screen-header review-header" {...DRAG_REGION}>
        <div className="screen-title" {...DRAG_REGION}>
          <h1>Review</h1>
          <span className="screen-subtitle">
            {approvedCount} of {done.length} reviewed
          </span>
        </div>
        <button type="button" className="btn btn-primary" onClick={onExport}>
          <i className="ti ti-download" aria-hidden="true" />
          Export
        </button>
      </header>
      <div className="review-body">
        <ReviewList clips={done} currentId={current.id} onSelect={selectClip} />
        <div className="review-detail">
          <div className="review-detail-scroll">
            <ReviewMedia
              clip={current}
              chosenFrame={chosenFrame}
              onChooseFrame={setChosenFrame}
              onReport={() => setReportOpen(true)}
            />
            <ReviewFields
              clip={current}
              targetKeywordCount={targetKeywordCount}
              newKeyword={newKeyword}
              onNewKeywordChange={setNewKeyword}
              onChange={(fields) => changeCurrentClip(() => fields)}
              onAddKeyword={addKeyword}
              onRemoveKeyword={removeKeyword}
            />
          </div>
          <div className="screen-footer review-footer">
            <button
              type="button"
              className="btn btn-secondary"
              disabled={currentIndex === 0}
              onClick={(event) => {
                handOffFocus(event.currentTarget);
                stepClip(-1);
              }}
            >
              <i className="ti ti-chevron-left" aria-hidden="true" />
              Previous
            </button>
            <button
              type="button"
              className="btn btn-secondary"
              disabled={currentIndex === done.length - 1}
              onClick={(event) => {
                handOffFocus(event.currentTarget);
                stepClip(1);
              }}
            >
              Next
              <i className="ti ti-chevron-right" aria-hidden="true" />
            </button>
            <span className="review-shortcut">
              <kbd>{approveKeyText()}</kbd>
              <kbd>↵</kbd> to approve and go to next
            </span>
            <button
              type="button"
              className={approved ? "btn btn-secondary" : "btn btn-success"}
              aria-pressed={approved}
              onClick={toggleApproval}
            >
              <i className="ti ti-check" aria-hidden="true" />
              {approved ? "Approved" : "Approve"}
            </button>
          </div>
        </div>
      </div>
      {reportOpen && (
        <ReportDialog file={current} model={reportModelName(current.filename)} onClose={() => setReportOpen(false)} />
      )}
    </section>
  );
}
